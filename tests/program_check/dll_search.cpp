// An exe the program check must reject for where its DLLs come from: it imports version.dll, a
// system DLL that is not a known DLL (so the loader looks for it beside the exe first), and
// comctl32.dll with a manifest that does not depend on the Common-Controls assembly; and it never
// restricts the search of its later loads. Its manifest asks for the highest level.
#include <windows.h>
#include <commctrl.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
  // Never true when run: the calls are there for their imports.
  if (show == -1) {
    GetFileVersionInfoSizeW(L"x", nullptr);
    InitCommonControls();
  }
  return 0;
}
