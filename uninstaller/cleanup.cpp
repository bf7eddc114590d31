#include "cleanup.h"

#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "box.h"
#include "command_line.h"
#include "file_hash.h"
#include "install_entry.h"
#include "paths.h"
#include "product.h"
#include "win32/exe_folder.h"
#include "win32/unique_handle.h"

namespace uninstall {
namespace {

constexpr int kRemoved = 0;
constexpr int kStays = 1;
constexpr int kNothingDone = 2;

// The attribute list of a new process that inherits this one handle and no other.
class InheritOnly {
 public:
  explicit InheritOnly(HANDLE handle) : handle_(handle) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    initialized_ = InitializeProcThreadAttributeList(list(), 1, 0, &size) != 0;
    ready_ = initialized_ && UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                       static_cast<void*>(&handle_), sizeof handle_,
                                                       nullptr, nullptr) != 0;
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

// The process that started this one, as the system recorded it; 0 when unknown.
DWORD ParentProcessId() {
  const win32::UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  const DWORD self = GetCurrentProcessId();
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
  }
  return 0;
}

std::wstring ImageOf(HANDLE process) {
  std::wstring image(MAX_PATH, L'\0');
  for (;;) {
    auto size = static_cast<DWORD>(image.size());
    if (QueryFullProcessImageNameW(process, 0, image.data(), &size)) {
      image.resize(size);
      return image;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || image.size() > 32768) return {};
    image.resize(image.size() * 2);
  }
}

std::wstring LongPathOf(const std::wstring& path) {
  if (path.empty()) return path;
  std::wstring long_path(path.size() + MAX_PATH, L'\0');
  const DWORD length =
      GetLongPathNameW(path.c_str(), long_path.data(), static_cast<DWORD>(long_path.size()));
  if (length == 0 || length >= long_path.size()) return path;
  long_path.resize(length);
  return long_path;
}

// Removes a file or an empty folder now, or has Windows remove it at the next start (which
// only an administrator may ask for).
void RemoveNowOrAtNextStart(const std::wstring& path, bool folder) {
  const bool removed =
      folder ? RemoveDirectoryW(path.c_str()) != 0 : DeleteFileW(path.c_str()) != 0;
  if (!removed && Exists(path)) MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace

std::wstring StartCleanup(Scope scope, CleanupCopy& copy) {
  const std::wstring self = win32::ExePath();
  if (self.empty()) return L"its path is unknown: " + ErrorTextOf(GetLastError());
  // Elevated, never in the user's TEMP, which the user can write to.
  const bool for_all_users = scope == Scope::kMachine;
  const std::wstring root = for_all_users ? SystemTempFolder() : UserTempFolder();
  if (!copy.Make(root, for_all_users, self, HashOfFile(self))) return copy.problem();

  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &own,
                       SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
    return L"it cannot hand itself on: " + ErrorTextOf(GetLastError());
  }
  const win32::UniqueKernelHandle starter(own);
  InheritOnly inherit(starter.get());
  if (inherit.get() == nullptr) {
    return L"it cannot hand itself on: " + ErrorTextOf(GetLastError());
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = inherit.get();
  std::wstring command_line = CleanupCommandLine(copy.path(), starter.get());
  PROCESS_INFORMATION process{};
  // In the temp folder, not in a folder it removes.
  if (!CreateProcessW(copy.path().c_str(), command_line.data(), nullptr, nullptr, TRUE,
                      EXTENDED_STARTUPINFO_PRESENT, nullptr, root.c_str(), &startup.StartupInfo,
                      &process)) {
    return L"its copy " + copy.path() + L" cannot be started: " + ErrorTextOf(GetLastError());
  }
  // The cleanup runs on by itself: nothing here waits for it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  copy.Keep();
  return {};
}

StarterFound CheckStarter(HANDLE starter, const std::wstring& own_hash) {
  StarterFound found;
  const DWORD id = GetProcessId(starter);
  if (id == 0) return found;
  found.check = StarterCheck::kNotParent;
  if (ParentProcessId() != id) return found;
  found.check = StarterCheck::kNotOurUninstaller;
  // Started by its 8.3 path, the image has that name.
  const std::wstring image = LongPathOf(ImageOf(starter));
  if (image.empty() || !SameName(FileNameOf(image), kUninstaller) || own_hash.empty() ||
      HashOfFile(image) != own_hash) {
    return found;
  }
  found.check = StarterCheck::kOurs;
  found.image = image;
  return found;
}

int RunCleanup(HANDLE starter, Scope scope) {
  // Held for reading only while the cleanup runs: nothing writes to it meanwhile.
  const std::wstring self = win32::ExePath();
  win32::UniqueFile own(
      CreateFileW(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!own) return kNothingDone;
  const StarterFound found = CheckStarter(starter, HashOfOpenFile(own.get()));
  // A handle that is not our starter's is not this process's to close.
  if (found.check != StarterCheck::kOurs) return kNothingDone;
  const win32::UniqueKernelHandle process(starter);
  // Only after an uninstall that has finished.
  if (EntryFolder(OwnProduct(), scope)) return kNothingDone;
  if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) return kNothingDone;

  // A file something still holds after a few seconds stays, and so does its folder.
  const bool removed = DeleteFileRetrying(found.image);
  RemoveDirectoryW(FolderOf(found.image).c_str());
  const std::wstring kept = KeptFolder(OwnProduct(), scope);
  if (!kept.empty()) RemoveDirectoryW(kept.c_str());

  own.reset();
  const bool in_own_folder =
      IsInOwnFolder(self, SystemTempFolder()) || IsInOwnFolder(self, UserTempFolder());
  if (in_own_folder) {
    RemoveNowOrAtNextStart(self, false);
    RemoveNowOrAtNextStart(FolderOf(self), true);
  }
  return removed ? kRemoved : kStays;
}

}  // namespace uninstall
