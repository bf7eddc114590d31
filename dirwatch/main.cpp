// dirwatch: shows "FileChanged" each time a file's size changes in c:\mydownloads.
#include <windows.h>

#include "cnotifcl.h"
#include "file_changed_event.h"
#include "rt/rt.h"
#include "use.h"

namespace dirwatch {

rt::CString<MAX_PATH> CTARGET;  // 260 bytes
CNOTIFCLTYPE CNOTIFCL;
rt::Window* WINDOW = nullptr;

void ModuleRoutine(rt::LONG flag) {
  if (flag == 0) {
    rt::InitOnce();
    rt::BindWindow(&WINDOW, kWindowDefinition, "$WINDOW", 0);
    cnotifcl::Link(CNOTIFCL);
  } else {
    rt::ReleaseWindow(&WINDOW);
  }
}

void _main() {
  rt::ProgramEntry();
  rt::StoreCString(CTARGET, "c:\\mydownloads", 14);
  if (rt::PathExists(CTARGET.text) == 0) {
    rt::Message("Directory c:\\mydownloads doesnt exist");
    return;
  }

  rt::Open(WINDOW);
  rt::LoopStart();
  do {
    switch (rt::Event()) {
      case rt::EVENT::OpenWindow:
        // The folder's own level only (PWATCHSUBTREE 0), and on after every report (PAUTORESET 1).
        if (CNOTIFCL.INIT(rt::ThreadNumber(), FileChangedEvent, CTARGET, FILE_NOTIFY_CHANGE_SIZE, 0,
                          1) != 0) {
          rt::Message("init failed");
          rt::Post(rt::EVENT::CloseWindow);
        }
        break;
      case FileChangedEvent:
        rt::Message("FileChanged");
        break;
      case rt::EVENT::Accepted:  // the window's one button, Close
        rt::Post(rt::EVENT::CloseWindow);
        break;
      case rt::EVENT::CloseWindow:
      case rt::EVENT::CloseDown:
        CNOTIFCL.KILL();
        break;
      default:
        break;
    }
  } while (rt::EndPass(0) == 0);
  rt::Close(WINDOW);
}

}  // namespace dirwatch

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The program module first, then the notifier class module.
  static constexpr rt::ModuleRoutine kModules[] = {dirwatch::ModuleRoutine,
                                                   cnotifcl::ModuleRoutine};
  return rt::Run(kModules, dirwatch::_main);
}
