#pragma once
// Which installs of ours are genuine, which files are theirs, and c:\mydownloads, which all of
// them share.
#include <optional>
#include <string>
#include <vector>

#include "install_record.h"
#include "places.h"

namespace uninstall {

inline constexpr wchar_t kMyDownloads[] = L"c:\\mydownloads";

struct Install {
  std::wstring folder;       // where the programs are
  std::wstring kept_folder;  // where the entry's uninstaller and the record are
  Record record;
};

// Whether an entry's InstallLocation and a record describe one install: both there, and the
// entry's folder the record's (the same folder, or the same normal form when it has gone).
bool IsOneInstall(const std::optional<std::wstring>& entry_folder,
                  const std::optional<Record>& record);

// The genuine install of product for scope: the record in its kept folder and its entry,
// describing one install. Anything else (an entry a user wrote, a record left without its
// entry) is no install.
std::optional<Install> FindInstall(const Product& product, Scope scope);

// Whether the file name in folder is one install installed and still owns: a name it ships,
// listed in the record of an install in that very folder, with the content recorded. install
// may be null.
bool IsOwnFile(const Install* install, const std::wstring& folder, const std::wstring& name);

// The files of the names the installer ships that are in folder and are not the install's own
// (install may be null): a user's README.txt, say, or one the user changed.
std::vector<std::wstring> ForeignFiles(const std::wstring& folder, const Install* install);

// What the installer did about c:\mydownloads: made it now; wanted it (the component chosen),
// but it was there; or not wanted.
enum class MyDownloads { kMade, kWanted, kNotWanted };

// Whether an install counts as having made c:\mydownloads: it made it; or it wanted it, the
// folder is there, and a genuine install of ours (of either product, for either scope, this
// one's own record from before an upgrade among them) counts as having made it.
bool CountsAsMade(MyDownloads choice);

// Whether any install of ours other than product's for scope is left: an entry or a record.
bool OtherInstallLeft(const Product& product, Scope scope);

}  // namespace uninstall
