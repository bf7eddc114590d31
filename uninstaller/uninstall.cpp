#include "uninstall.h"

#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include "box.h"
#include "cleanup.h"
#include "cleanup_copy.h"
#include "file_hash.h"
#include "files_in_use.h"
#include "folders.h"
#include "install_entry.h"
#include "installs.h"
#include "paths.h"
#include "product.h"
#include "win32/exe_folder.h"
#include "win32/unique_handle.h"

namespace uninstall {
namespace {

int Stop(bool silent, int code, const std::wstring& text) {
  if (!silent) ShowStop(text);
  return code;
}

std::wstring ForWhom(Scope scope) {
  return scope == Scope::kMachine ? L"for all users" : L"for you";
}

std::wstring Lines(const std::vector<std::wstring>& items) {
  std::wstring text;
  for (const std::wstring& item : items) text += L"\r\n    " + item;
  return text;
}

// One uninstall of a product for a scope at a time: a second one would find the first one's
// files half gone.
win32::UniqueKernelHandle TakeUninstallMutex(Scope scope, bool* another) {
  const std::wstring name =
      std::wstring(scope == Scope::kMachine ? L"Global\\" : L"Local\\") + kProduct + L" uninstall";
  win32::UniqueKernelHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
  *another = !mutex || GetLastError() == ERROR_ALREADY_EXISTS;
  return mutex;
}

// The installed files that a running program may hold: every recorded one but this exe.
std::vector<std::wstring> FilesToCheck(const Install& install, const std::wstring& self) {
  std::vector<std::wstring> names;
  for (const auto& [name, hash] : install.record.files) {
    if (!SameFile(install.folder + L"\\" + name, self)) names.push_back(name);
  }
  return names;
}

// The installed files a running program holds. The install folder's uninstaller, when it is the
// only one, is held by an uninstall of ours that lost the race for the mutex and is ending (one
// that holds the mutex would have stopped this one): so it is given a few seconds to end.
std::vector<std::wstring> FilesHeld(const Install& install, const std::wstring& self) {
  const std::vector<std::wstring> names = FilesToCheck(install, self);
  std::vector<std::wstring> busy;
  RetryWhileAProcessEnds([&] {
    busy = FilesInUse(install.folder, names);
    return !(busy.size() == 1 && SameName(busy[0], kUninstaller));
  });
  return busy;
}

struct Removal {
  std::vector<std::wstring> failed;   // ours, but could not be removed
  std::vector<std::wstring> changed;  // changed since the install, or not ours: they stay
};

// The install folder's files: only the names the installer ships, only where the record holds
// their content as it is now. This exe's own file is left to the cleanup.
Removal RemoveInstalledFiles(const Install& install, const std::wstring& self) {
  Removal removal;
  for (const wchar_t* name : kShippedFiles) {
    const std::wstring path = install.folder + L"\\" + name;
    if (!Exists(path) || SameFile(path, self)) continue;
    if (!IsOwnFile(&install, install.folder, name)) {
      removal.changed.push_back(path);
    } else if (!DeleteFileRetrying(path)) {
      removal.failed.push_back(path);
    }
  }
  return removal;
}

void RemoveShortcuts(Scope scope) {
  const std::wstring menu = StartMenuFolder(OwnProduct(), scope);
  if (menu.empty()) return;
  for (const wchar_t* shortcut : kShortcuts) {
    DeleteFileW((menu + L"\\" + shortcut + L".lnk").c_str());
  }
  RemoveDirectoryW(menu.c_str());
}

// The kept folder's uninstaller and record; the uninstaller there only when it is this one's
// very content (one the user put there stays).
void RemoveKeptFiles(const Install& install, const std::wstring& self, Removal& removal) {
  DeleteFileRetrying(install.kept_folder + L"\\" + kRecordName);
  const std::wstring kept_uninstaller = install.kept_folder + L"\\" + kUninstaller;
  if (Exists(kept_uninstaller) && !SameFile(kept_uninstaller, self)) {
    if (HashOfFile(kept_uninstaller) != HashOfFile(self)) {
      removal.changed.push_back(kept_uninstaller);
    } else if (!DeleteFileRetrying(kept_uninstaller)) {
      removal.failed.push_back(kept_uninstaller);
    }
  }
}

}  // namespace

int Uninstall(const Request& request, Scope scope) {
  const bool silent = request.silent;
  const std::wstring product(kProduct);
  // The manifest asks for elevation; without UAC, or for a standard user, it runs without.
  if (scope == Scope::kMachine && !IsUserAnAdmin()) {
    return Stop(silent, kNeedsAdministrator,
                L"Uninstalling " + product +
                    L" for all users needs administrator rights.\r\n\r\nNothing was removed.");
  }
  bool another = false;
  const win32::UniqueKernelHandle mutex = TakeUninstallMutex(scope, &another);
  if (another) {
    return Stop(silent, kInUse,
                L"Another uninstall of " + product +
                    L" is running. Wait until it has ended.\r\n\r\nNothing was removed.");
  }
  const std::wstring self = win32::ExePath();
  const std::wstring folder = FolderOf(self);
  // Started from a shell in the install folder, this process would hold that folder as its
  // current one, and could not remove it.
  wchar_t system[MAX_PATH + 1] = {};
  if (GetSystemDirectoryW(system, MAX_PATH + 1) != 0) SetCurrentDirectoryW(system);

  const std::optional<Install> install = FindInstall(OwnProduct(), scope);
  const bool in_install_folder = install && SameFolder(folder, install->folder);
  const bool in_kept_folder = install && SameFolder(folder, install->kept_folder);
  if (self.empty() || (!in_install_folder && !in_kept_folder)) {
    const std::wstring where =
        install ? product + L" is installed " + ForWhom(scope) + L" in " + install->folder
                : product + L" is not installed " + ForWhom(scope);
    return Stop(silent, kNotThisInstall,
                L"This uninstaller, in " + folder + L", does not belong to an installed copy: " +
                    where + L".\r\n\r\nNothing was removed.");
  }
  if (!silent &&
      !AskOkCancel(product + L" will be uninstalled from the following folder:\r\n\r\n    " +
                   install->folder +
                   L"\r\n\r\nChoose OK to uninstall it, or Cancel to leave "
                   L"everything as it is.")) {
    return kFailed;
  }
  for (;;) {
    const std::vector<std::wstring> busy = FilesHeld(*install, self);
    if (busy.empty()) break;
    const std::wstring text = product +
                              L" cannot be uninstalled while it is running. These files in " +
                              install->folder + L" are in use:" + Lines(busy) +
                              L"\r\n\r\nClose the program and choose Retry, or choose Cancel to "
                              L"leave everything as it is.";
    if (silent || !AskRetryCancel(text)) return kInUse;
  }

  Removal removal = RemoveInstalledFiles(*install, self);
  if (!removal.failed.empty()) {
    return Stop(silent, kFailed,
                product + L" is not uninstalled completely: these files could not be removed:" +
                    Lines(removal.failed) +
                    L"\r\n\r\nIt stays in the list of installed programs so you can uninstall "
                    L"it again.");
  }
  if (!in_install_folder) RemoveDirectoryW(install->folder.c_str());
  RemoveShortcuts(scope);
  // Only when this install made it, nothing of ours is left that may use it, and it is empty.
  if (install->record.made_mydownloads && !OtherInstallLeft(OwnProduct(), scope)) {
    RemoveDirectoryW(kMyDownloads);
  }
  if (!DeleteEntry(OwnProduct(), scope)) {
    return Stop(silent, kFailed,
                product +
                    L" is not uninstalled completely: its entry in the list of installed "
                    L"programs could not be removed, so you can uninstall it again.");
  }
  RemoveKeptFiles(*install, self, removal);
  if (!in_kept_folder) RemoveDirectoryW(install->kept_folder.c_str());

  // The entry is gone: whatever happens now, the uninstall is done.
  CleanupCopy copy;
  const std::wstring not_removed = StartCleanup(scope, copy);
  if (!silent) {
    std::wstring text = product + L" has been uninstalled from your computer.";
    if (!removal.changed.empty()) {
      text += L"\r\n\r\nThese files were changed after they were installed, so they stay:" +
              Lines(removal.changed);
    }
    if (!removal.failed.empty())
      text += L"\r\n\r\nThese files could not be removed:" + Lines(removal.failed);
    if (!not_removed.empty()) {
      text += L"\r\n\r\nThe uninstaller " + self + L" stays, since " + not_removed +
              L". You can delete it.";
    }
    ShowDone(text, !removal.changed.empty() || !removal.failed.empty() || !not_removed.empty());
  }
  return kDone;
}

}  // namespace uninstall
