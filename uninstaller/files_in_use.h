#pragma once
// Which installed files a running program holds.
#include <string>
#include <vector>

namespace uninstall {

// The names among names whose file in folder a running program holds: a running exe cannot
// be opened for writing (a sharing or lock violation). A read-only file, which gives "access
// denied" instead, is not in use.
std::vector<std::wstring> FilesInUse(const std::wstring& folder,
                                     const std::vector<std::wstring>& names);

}  // namespace uninstall
