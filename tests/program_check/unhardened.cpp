// An exe as the program check must reject: built without the project's settings (no stack
// protector), linked without ASLR and DEP, with a section both writable and executable, and
// without the programs' resources.
#include <windows.h>

// GNU as section flags: w writable, x executable.
asm(".section .wxdata,\"wx\"\n.byte 0x90\n.text");

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
