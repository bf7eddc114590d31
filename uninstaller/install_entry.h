#pragma once
// The installed copy of this build's product, as its uninstall entry describes it.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace uninstall {

struct Install {
  std::wstring folder;       // InstallLocation: where the programs are
  std::wstring kept_folder;  // where the uninstaller the entry runs is, with the core beside it
};

// The product's entry under root (HKEY_LOCAL_MACHINE, in this build's registry view, or
// HKEY_CURRENT_USER), or nothing when there is none or it names no folders.
std::optional<Install> ReadInstall(HKEY root);

// The folder of the program an UninstallString runs: "<folder>\Uninstall.exe" [arguments], or
// the same unquoted.
std::wstring ProgramFolderOf(std::wstring_view uninstall_string);

// The install's own spelling of folder when folder is the install folder or the kept folder;
// empty otherwise.
std::wstring FolderOfInstall(const Install& install, std::wstring_view folder);

}  // namespace uninstall
