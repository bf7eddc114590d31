#pragma once
// Where the process looks for the DLLs it loads after its start: the system folder only. An exe
// in a folder a user can write to (Downloads, TEMP, a folder given at install) would otherwise
// load a DLL of a system DLL's name that was put beside it.
namespace win32 {

// Makes every later DLL load search the system folder only (SetDefaultDllDirectories with
// LOAD_LIBRARY_SEARCH_SYSTEM32). A Windows 7 without that call (update KB2533623 missing) at
// least stops searching the current folder (SetDllDirectoryW with ""). The first thing a
// program's entry point does. True when only the system folder is searched.
bool RestrictDllSearch();

}  // namespace win32
