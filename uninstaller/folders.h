#pragma once
// Install folders: whether a folder given for an install can be used, its one normal spelling,
// and whether two spellings name the same folder.
#include <string>
#include <string_view>

namespace uninstall {

// Why a folder cannot be used for an install.
enum class FolderProblem {
  kNone,
  kNotFullPath,     // relative, or a device or \\?\ path
  kForwardSlashes,  // "C:/Tools": Windows' own programs read / as a switch
  kDriveRoot,       // "C:\": the install would be the drive's folders
  kNoSuchDrive,
  kUnreachable,  // a network share that is not there
  kIsFile,       // the folder, or a folder above it, is a file
  kTooLong,      // the files in it would pass the system's path limit
};

struct FolderCheck {
  FolderProblem problem = FolderProblem::kNone;
  std::wstring folder;  // the normal form, when it is usable
};

// Checks a folder given for an install (on the folder page or with /D=) and gives its normal
// form: the full path, its existing part with long names, without "." or "..", doubled or
// trailing backslashes.
FolderCheck CheckInstallFolder(std::wstring_view given);

// What is wrong with such a folder, for a sentence "... cannot be installed in <folder>: <text>".
std::wstring ProblemText(FolderProblem problem);

// The normal form of a full path (as above); empty for one that is not a full path.
std::wstring NormalFolder(std::wstring_view path);

// Whether a and b name one folder: the same volume and file index where both exist (so an 8.3
// name, another case or a trailing backslash is the same folder); otherwise (neither exists,
// or the file system has no file indexes) the same normal form. A folder that exists is never
// the same as one that does not.
bool SameFolder(const std::wstring& a, const std::wstring& b);

// The same for files: an exe started by its 8.3 name is the installed one.
inline bool SameFile(const std::wstring& a, const std::wstring& b) { return SameFolder(a, b); }

}  // namespace uninstall
