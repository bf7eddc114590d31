#pragma once
// Where an install of a product keeps what it has, computed from the system's own folders and
// never read from anything a user could write.
#include <string>

namespace uninstall {

// For whom an install is: all users (per-machine) or the current user only.
enum class Scope { kMachine, kUser };

struct Product {
  const wchar_t* name;
  bool is64;  // the 64-bit build's: its entry is in the 64-bit registry view
};

// This build's product and the other build's.
Product OwnProduct();
Product OtherProduct();

// "machine" or "user", as the installer names a scope.
const wchar_t* ScopeName(Scope scope);

// The kept folder of product's install for scope: the uninstaller that the entry runs and the
// install record. For all users in Common Files (the 32-bit one for the 32-bit build), which
// only administrators can write to; for one user in the user's own LocalAppData. Empty when the
// system cannot say, or the product cannot be installed here (the 64-bit build on 32-bit
// Windows).
std::wstring KeptFolder(const Product& product, Scope scope);

// The folder of product's Start-menu shortcuts for scope: in all users' Start menu, or in the
// user's own. Empty when the system cannot say.
std::wstring StartMenuFolder(const Product& product, Scope scope);

// The folders the uninstaller's cleanup copy may live in: the system's own Temp folder
// (<Windows>\Temp) and the user's TEMP; without a trailing backslash, empty when unknown.
std::wstring SystemTempFolder();
std::wstring UserTempFolder();

}  // namespace uninstall
