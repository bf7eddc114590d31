/*
 * Turns the spellings of a folder into one normal form and judges whether an install can go there.
 * Normal does the work for NormalFolder and CheckInstallFolder: it makes the path full, finds the
 * root, splits off the part that exists, gives that part its long names and joins the rest back
 * on. CheckInstallFolder then tests the result and reports the first problem. SameFolder compares
 * file system identities, and normal forms only when an identity is missing.
 */
#include "folders.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>

#include "paths.h"
#include "product.h"
#include "win32/unique_handle.h"

namespace uninstall {
namespace {

bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool StartsWithDrive(std::wstring_view path) {
  return path.size() >= 3 && IsLetter(path[0]) && path[1] == L':' && path[2] == L'\\';
}

// \\server\share\..., but not \\?\ or \\.\, which skip the system's own path rules.
bool IsUncPath(std::wstring_view path) {
  return path.size() >= 5 && path.starts_with(L"\\\\") && path[2] != L'?' && path[2] != L'.' &&
         path[2] != L'\\';
}

// Where the root ends: "C:\" (3), or "\\server\share" up to the backslash after it; npos when
// path has no share.
size_t RootLength(std::wstring_view path) {
  if (StartsWithDrive(path)) return 3;
  // The search starts after the two leading backslashes: in "\\srv\share\x" the server ends at 5
  // and the share at 11, so the root is 11 characters long. An empty server or share name gives
  // npos.
  const size_t server_end = path.find(L'\\', 2);
  if (server_end == std::wstring_view::npos || server_end == 2) return std::wstring_view::npos;
  const size_t share_end = path.find(L'\\', server_end + 1);
  if (share_end == server_end + 1) return std::wstring_view::npos;
  return share_end == std::wstring_view::npos ? path.size() : share_end;
}

std::wstring FullPath(std::wstring_view path) {
  const std::wstring given(path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    // On success the length leaves out the closing null and is below the buffer size; for a short
    // buffer it is the size needed, null included, and the loop tries again with that.
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);
  }
}

std::wstring LongPath(const std::wstring& path) {
  std::wstring long_path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetLongPathNameW(path.c_str(), long_path.data(), static_cast<DWORD>(long_path.size()));
    // When the system gives no long form, the spelling stays as it was.
    if (length == 0) return path;
    if (length < long_path.size()) {
      long_path.resize(length);
      return long_path;
    }
    long_path.resize(length);
  }
}

std::wstring WithoutTrailingBackslashes(std::wstring path, size_t root) {
  while (path.size() > root && path.back() == L'\\') path.pop_back();
  return path;
}

// The longest part of a full path that exists (at least its root), and the rest after it.
struct Split {
  std::wstring existing;
  std::wstring rest;  // empty, or beginning with a backslash
};
// Moves one name at a time from the end of existing to the front of rest. With root 3 and no
// C:\new, "C:\new\x" becomes "C:\new" and "\x", then "C:\" and "\new\x". The root itself is taken
// to exist without a look.
Split SplitAtExisting(const std::wstring& full, size_t root) {
  Split split{full, {}};
  while (split.existing.size() > root && !Exists(split.existing)) {
    const size_t slash = split.existing.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash < root - 1) break;
    split.rest = split.existing.substr(slash) + split.rest;
    // For a drive the last slash is at 2, inside the root, so the cut stops at 3 and keeps "C:\".
    split.existing.resize(std::max(slash, root));
  }
  return split;
}

std::wstring Normal(std::wstring_view given, size_t* root_length) {
  // Tested before FullPath, which would complete a relative path from the current folder.
  if (!StartsWithDrive(given) && !IsUncPath(given)) return {};
  std::wstring full = FullPath(given);
  // A device name (C:\x\CON) comes back as \\.\CON.
  if (!StartsWithDrive(full) && !IsUncPath(full)) return {};
  const size_t root = RootLength(full);
  if (root == std::wstring::npos) return {};
  full = WithoutTrailingBackslashes(std::move(full), root);
  const Split split = SplitAtExisting(full, root);
  // Set only on success, so a caller checks for an empty result before using it.
  if (root_length != nullptr) *root_length = root;
  std::wstring existing = LongPath(split.existing);
  // A root keeps its backslash, and the rest begins with one.
  if (!split.rest.empty() && existing.ends_with(L'\\')) existing.pop_back();
  return WithoutTrailingBackslashes(existing + split.rest, root);
}

size_t LongestShippedName() {
  size_t longest = 0;
  for (const wchar_t* name : kShippedFiles) longest = std::max(longest, std::wcslen(name));
  return longest;
}

struct FileId {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
  bool operator==(const FileId&) const = default;
};

// The volume and file index of path, or nothing when it cannot be opened or the file system
// gives none.
std::optional<FileId> IdOf(const std::wstring& path) {
  // Asking for attributes only and sharing everything lets the open succeed beside other users of
  // the file; FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
  const win32::UniqueFile file(CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!file || !GetFileInformationByHandle(file.get(), &information)) return std::nullopt;
  const FileId id{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                  information.nFileIndexLow};
  // An all-zero id would make unrelated folders look the same, so it counts as none.
  if (id == FileId{}) return std::nullopt;
  return id;
}

}  // namespace

std::wstring NormalFolder(std::wstring_view path) { return Normal(path, nullptr); }

FolderCheck CheckInstallFolder(std::wstring_view given) {
  FolderCheck check;
  // Comes first, because making the path full turns its slashes into backslashes.
  if (given.find(L'/') != std::wstring_view::npos) {
    check.problem = FolderProblem::kForwardSlashes;
    return check;
  }
  size_t root = 0;
  const std::wstring folder = Normal(given, &root);
  if (folder.empty()) {
    check.problem = FolderProblem::kNotFullPath;
    return check;
  }
  const std::wstring root_folder = folder.substr(0, root);
  // The order matters: SplitAtExisting does not test the root, so a missing drive or share has to
  // be caught before it is called.
  if (folder.size() <= root) {
    check.problem = FolderProblem::kDriveRoot;
  } else if (StartsWithDrive(folder) && GetDriveTypeW(root_folder.c_str()) == DRIVE_NO_ROOT_DIR) {
    check.problem = FolderProblem::kNoSuchDrive;
  } else if (!StartsWithDrive(folder) && !IsFolder(root_folder)) {
    check.problem = FolderProblem::kUnreachable;
  } else if (const Split split = SplitAtExisting(folder, root); !IsFolder(split.existing)) {
    check.problem = FolderProblem::kIsFile;
  } else if (folder.size() + 1 + LongestShippedName() >= MAX_PATH) {
    // The 1 is the backslash, and MAX_PATH, 260, counts the closing null: with a longest name of
    // 20 characters, a folder of 238 passes (259) and one of 239 does not (260).
    check.problem = FolderProblem::kTooLong;
  } else {
    check.folder = folder;
  }
  return check;
}

std::wstring ProblemText(FolderProblem problem) {
  switch (problem) {
    case FolderProblem::kNone:
      return {};
    case FolderProblem::kNotFullPath:
      return L"it is not a full path, such as C:\\Tools\\rt demos";
    case FolderProblem::kForwardSlashes:
      return L"Windows separates folders with \\, not /";
    case FolderProblem::kDriveRoot:
      return L"it is the root of a drive; choose a folder on it";
    case FolderProblem::kNoSuchDrive:
      return L"its drive does not exist";
    case FolderProblem::kUnreachable:
      return L"its network share cannot be reached";
    case FolderProblem::kIsFile:
      return L"it is a file, or inside one";
    case FolderProblem::kTooLong:
      return L"it is too long for the paths of the files in it";
  }
  return {};
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  if (a.empty() || b.empty()) return false;
  const std::optional<FileId> id_a = IdOf(a);
  const std::optional<FileId> id_b = IdOf(b);
  if (id_a && id_b) return *id_a == *id_b;
  if (Exists(a) != Exists(b)) return false;
  // Both gone (an install folder deleted by hand), or a file system without file indexes.
  const std::wstring normal_a = NormalFolder(a);
  // Without the empty test, two paths that have no normal form could count as the same folder.
  return !normal_a.empty() && SameName(normal_a, NormalFolder(b));
}

}  // namespace uninstall
