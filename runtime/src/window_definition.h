#pragma once
// A window's stored definition: a DIALOGEX (or DIALOG) resource of the program, loaded into
// DWORD-aligned memory and patched to open as a top-level window of its own.
#include <windows.h>

#include <vector>

namespace rt::detail {

// The definition stored under name (a resource name or MAKEINTRESOURCE id), copied
// DWORD-aligned as CreateDialogIndirectParamA needs it. Fails clearly when there is none.
std::vector<DWORD> LoadDefinition(const char* name);

// Makes the definition a top-level popup on the taskbar, shown by Open once it is centred.
void AdjustDefinition(std::vector<DWORD>& data);

}  // namespace rt::detail
