#pragma once
// A product's entry in Apps and Features: for all users under HKLM, in the product's registry
// view, which only administrators can write to; for one user under HKCU, which is the user's.
#include <optional>
#include <string>

#include "places.h"

namespace uninstall {

// The entry's InstallLocation: nothing when there is no entry, empty when it has no such value.
std::optional<std::wstring> EntryFolder(const Product& product, Scope scope);

// Removes the entry; true when it is gone.
bool DeleteEntry(const Product& product, Scope scope);

}  // namespace uninstall
