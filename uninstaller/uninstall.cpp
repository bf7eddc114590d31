#include "uninstall.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "box.h"
#include "cleanup.h"
#include "command_line.h"
#include "install_entry.h"
#include "paths.h"
#include "product.h"
#include "run_and_wait.h"
#include "temp_folder.h"
#include "win32/exe_folder.h"

namespace uninstall {
namespace {

int Stop(bool silent, int code, const std::wstring& text) {
  if (!silent) ShowStop(text);
  return code;
}

int CannotStart(bool silent, const std::wstring& core, DWORD error) {
  return Stop(silent, kFailed,
              L"The uninstaller " + core + L" could not be started: " + ErrorTextOf(error) +
                  L".\r\n\r\nNothing was removed.");
}

std::wstring WhereInstalled(const std::optional<Install>& machine,
                            const std::optional<Install>& user) {
  const std::wstring product(kProduct);
  if (machine) return product + L" is installed in " + machine->folder;
  if (user) return product + L" is installed in " + user->folder;
  return product + L" is not installed";
}

struct Found {
  const Install* install = nullptr;
  std::wstring given;  // the install's spelling of the folder, for the uninstaller
};

// The install whose folder, or kept folder, this starter runs from; the per-machine one first,
// as the uninstaller itself looks.
Found InstallOf(std::wstring_view folder, const std::optional<Install>& machine,
                const std::optional<Install>& user) {
  for (const std::optional<Install>* candidate : {&machine, &user}) {
    if (!*candidate) continue;
    std::wstring given = FolderOfInstall(**candidate, folder);
    if (!given.empty()) return Found{&**candidate, std::move(given)};
  }
  return {};
}

}  // namespace

int Uninstall(std::wstring_view arguments) {
  const std::wstring core_arguments = CoreArguments(arguments);
  const bool silent = IsSilent(core_arguments);
  const std::wstring self = win32::ExePath();
  if (self.empty()) return CannotStart(silent, kCoreName, GetLastError());
  const std::wstring folder = FolderOf(self);
  // Started from a shell in the install folder, this process would hold that folder as its
  // current one, and the uninstaller could not remove it.
  const std::wstring temp_root = TempRoot();
  if (!temp_root.empty()) SetCurrentDirectoryW(temp_root.c_str());

  const std::optional<Install> machine = ReadInstall(HKEY_LOCAL_MACHINE);
  const std::optional<Install> user = ReadInstall(HKEY_CURRENT_USER);
  const Found found = InstallOf(folder, machine, user);
  const Install* install = found.install;
  if (install == nullptr) {
    return Stop(silent, kNotThisInstall,
                L"This uninstaller, in " + folder + L", does not belong to an installed copy: " +
                    WhereInstalled(machine, user) + L".\r\n\r\nNothing was removed.");
  }

  // The uninstaller runs from a copy in TEMP, so it can remove its own file in the kept folder;
  // it removes everything but this running starter and its folder.
  const std::wstring core = install->kept_folder + L"\\" + kCoreName;
  TempFolder temp;
  if (!temp.Create()) return CannotStart(silent, core, GetLastError());
  const std::wstring copy = temp.path() + L"\\" + kCoreName;
  if (!CopyFileW(core.c_str(), copy.c_str(), TRUE))
    return CannotStart(silent, core, GetLastError());
  DWORD code = 0;
  const bool ran = RunAndWait(CoreCommandLine(copy, core_arguments, found.given), temp_root, &code);
  const DWORD error = GetLastError();
  DeleteFileRetrying(copy);
  if (!ran) return CannotStart(silent, core, error);
  // A failed or cancelled uninstall keeps the entry, and this starter with it.
  if (code != 0) return static_cast<int>(code);

  if (!StartCleanup(temp.path(), folder)) {
    return Stop(silent, kFailed,
                std::wstring(kProduct) + L" is uninstalled, but " + self +
                    L" could not be removed: " + ErrorTextOf(GetLastError()) + L".");
  }
  temp.Keep();
  return 0;
}

}  // namespace uninstall
