// An exe hardened as the project's are, but that the program check must still reject: it
// imports shcore.dll, which Windows 7 lacks, delay-loads a DLL no Windows has, and its header
// marks it stripped of relocations (set after the link) though it has them and asks for ASLR.
#include <windows.h>

#include <shellscalingapi.h>

// Declared by rtabsent.def; only its delay-load thunk is linked in.
extern "C" void rt_absent_function();

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
  // Never true when run: the calls are there for their imports.
  if (show == -1) {
    rt_absent_function();
    SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE);
  }
  return 0;
}
