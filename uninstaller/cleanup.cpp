#include "cleanup.h"

#include <windows.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "paths.h"
#include "temp_folder.h"
#include "win32/exe_folder.h"
#include "win32/unique_handle.h"

namespace uninstall {
namespace {

// A starter ends right after starting its cleanup; one that has not ended by then is not
// waited for any longer, and its file is left.
constexpr DWORD kStarterEndMs = 60000;

// Removes a file or an empty folder now, or, failing that, at the next start of Windows.
void RemoveNowOrLater(const std::wstring& path, bool folder) {
  const bool removed =
      folder ? RemoveDirectoryW(path.c_str()) != 0 : DeleteFileW(path.c_str()) != 0;
  if (!removed) MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// The attribute list of a new process that inherits this one handle and no other.
class InheritOnly {
 public:
  explicit InheritOnly(HANDLE handle) : handle_(handle) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    initialized_ = InitializeProcThreadAttributeList(list(), 1, 0, &size) != 0;
    ready_ =
        initialized_ && UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                  &handle_, sizeof handle_, nullptr, nullptr) != 0;
  }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;
  ~InheritOnly() {
    if (initialized_) DeleteProcThreadAttributeList(list());
  }

  // The list, or null when it could not be made (GetLastError tells why).
  LPPROC_THREAD_ATTRIBUTE_LIST get() { return ready_ ? list() : nullptr; }

 private:
  LPPROC_THREAD_ATTRIBUTE_LIST list() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
  }

  HANDLE handle_;  // the list points at it
  std::vector<unsigned char> buffer_;
  bool initialized_ = false;
  bool ready_ = false;
};

}  // namespace

bool StartCleanup(const std::wstring& temp_folder, const std::wstring& folder) {
  const std::wstring self = win32::ExePath();
  if (self.empty()) return false;
  const std::wstring copy = temp_folder + L"\\" + FileNameOf(self);
  if (!CopyFileW(self.c_str(), copy.c_str(), TRUE)) return false;
  bool started = false;
  HANDLE own = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &own,
                      SYNCHRONIZE, TRUE, 0)) {
    const win32::UniqueKernelHandle starter(own);
    InheritOnly inherit(starter.get());
    if (inherit.get() != nullptr) {
      STARTUPINFOEXW startup{};
      startup.StartupInfo.cb = sizeof startup;
      startup.lpAttributeList = inherit.get();
      std::wstring command_line = CleanupCommandLine(copy, Cleanup{starter.get(), folder});
      // Not in the folder it removes.
      const std::wstring directory = TempRoot();
      PROCESS_INFORMATION process{};
      started = CreateProcessW(copy.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                               EXTENDED_STARTUPINFO_PRESENT, nullptr,
                               directory.empty() ? nullptr : directory.c_str(),
                               &startup.StartupInfo, &process) != 0;
      if (started) {
        // The cleanup runs on by itself: nothing here waits for it.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
      }
    }
  }
  if (!started) {
    const DWORD error = GetLastError();
    DeleteFileW(copy.c_str());
    SetLastError(error);
  }
  return started;
}

int RunCleanup(const Cleanup& cleanup) {
  win32::UniqueKernelHandle starter(cleanup.starter);
  // A handle that is no process of ours gives WAIT_FAILED: then nothing is removed.
  if (WaitForSingleObject(starter.get(), kStarterEndMs) != WAIT_OBJECT_0) return 1;
  starter.reset();

  // A file something still holds after a few seconds goes at the next start; a folder that
  // still holds files of the user's stays then too.
  const std::wstring self = win32::ExePath();
  const std::wstring starter_file = cleanup.folder + L"\\" + FileNameOf(self);
  const bool removed = DeleteFileRetrying(starter_file);
  if (!removed) MoveFileExW(starter_file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  RemoveNowOrLater(cleanup.folder, true);
  RemoveNowOrLater(self, false);
  RemoveNowOrLater(FolderOf(self), true);
  return removed ? 0 : 1;
}

}  // namespace uninstall
