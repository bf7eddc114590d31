#pragma once
// The uninstall as the starter runs it.
#include <string_view>

namespace uninstall {

// The exit codes the starter adds to the uninstaller's own, which it passes on.
inline constexpr int kFailed = 1;          // the uninstaller is missing or could not be started
inline constexpr int kNotThisInstall = 5;  // this starter's folder belongs to no installed copy

// Runs the uninstaller of the install this exe's folder belongs to with the user's arguments
// and gives its exit code; once it has succeeded, starts the cleanup of this exe's own file.
int Uninstall(std::wstring_view arguments);

}  // namespace uninstall
