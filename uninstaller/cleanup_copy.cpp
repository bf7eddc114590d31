#include "cleanup_copy.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "box.h"
#include "file_hash.h"
#include "paths.h"

namespace uninstall {
namespace {

constexpr std::wstring_view kPrefix = L"rt-uninstall-";

// Full access for SYSTEM and the Administrators, for the folder and what is made in it; nothing
// inherited from above (<Windows>\Temp lets every user create files and folders).
constexpr wchar_t kAdministratorsOnly[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

struct LocalFreeTraits {
  using Handle = PSECURITY_DESCRIPTOR;
  static Handle None() { return nullptr; }
  static void Close(Handle memory) { LocalFree(memory); }
};

bool IsDigits(std::wstring_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

}  // namespace

std::wstring MakeOwnFolder(const std::wstring& root, bool protect) {
  if (root.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return {};
  }
  win32::UniqueHandle<LocalFreeTraits> descriptor;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  if (protect) {
    PSECURITY_DESCRIPTOR made = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdministratorsOnly, SDDL_REVISION_1,
                                                              &made, nullptr)) {
      return {};
    }
    descriptor.reset(made);
    attributes.lpSecurityDescriptor = made;
  }
  const std::wstring prefix =
      root + L"\\" + std::wstring(kPrefix) + std::to_wstring(GetCurrentProcessId()) + L"-";
  for (unsigned n = 0; n < 1000; ++n) {
    std::wstring path = prefix + std::to_wstring(n);
    // CreateDirectory fails on a folder or file that is there: one a user made in advance is
    // never taken.
    if (CreateDirectoryW(path.c_str(), &attributes)) return path;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

bool IsInOwnFolder(const std::wstring& path, const std::wstring& root) {
  const std::wstring folder = FolderOf(path);
  if (root.empty() || !SameName(FolderOf(folder), root)) return false;
  // rt-uninstall-<digits>-<digits>
  const std::wstring folder_name = FileNameOf(folder);
  std::wstring_view name = folder_name;
  if (name.size() <= kPrefix.size() || !SameName(name.substr(0, kPrefix.size()), kPrefix)) {
    return false;
  }
  name.remove_prefix(kPrefix.size());
  const size_t dash = name.find(L'-');
  return dash != std::wstring_view::npos && IsDigits(name.substr(0, dash)) &&
         IsDigits(name.substr(dash + 1));
}

bool CleanupCopy::Make(const std::wstring& root, bool protect, const std::wstring& source,
                       const std::wstring& source_hash) {
  folder_ = MakeOwnFolder(root, protect);
  if (folder_.empty()) {
    Fail(L"the folder " + root + L" (TEMP) cannot be written to: " + ErrorTextOf(GetLastError()));
    return false;
  }
  // Held without FILE_SHARE_DELETE: nobody can rename or remove the folder from now on.
  folder_handle_.reset(CreateFileW(folder_.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder_handle_) {
    Fail(L"its folder " + folder_ + L" cannot be held: " + ErrorTextOf(GetLastError()));
    return false;
  }
  path_ = folder_ + L"\\" + FileNameOf(source);
  if (!CopyFileW(source.c_str(), path_.c_str(), TRUE)) {
    Fail(L"it cannot be copied to " + folder_ + L": " + ErrorTextOf(GetLastError()));
    return false;
  }
  // Read sharing only: from now on nothing can write, rename or delete the copy. One that
  // something opened or changed after the copy fails here or in the check.
  file_handle_.reset(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
  if (!file_handle_ || source_hash.empty() || HashOfOpenFile(file_handle_.get()) != source_hash) {
    Fail(L"its copy " + path_ + L" was changed before it could start");
    return false;
  }
  return true;
}

void CleanupCopy::Fail(const std::wstring& problem) {
  problem_ = problem;
  file_handle_.reset();
  if (!path_.empty()) DeleteFileW(path_.c_str());
  path_.clear();
  folder_handle_.reset();
  if (!folder_.empty()) RemoveDirectoryW(folder_.c_str());
  folder_.clear();
}

CleanupCopy::~CleanupCopy() {
  if (!kept_) Fail({});
}

}  // namespace uninstall
