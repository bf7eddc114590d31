// The least a Win32 program can do to show something: one MessageBoxA, then exit.
// The start-up benchmark measures the subjects' first box or window against it.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  MessageBoxA(nullptr, "Started", "", MB_OK);
  return 0;
}
