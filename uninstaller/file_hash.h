#pragma once
// SHA-256 of a file's content, as the install record keeps it: 64 lower-case hex digits.
#include <windows.h>

#include <string>

namespace uninstall {

// The hash of what the open file holds, read from its start through this handle; empty when
// it cannot be read.
std::wstring HashOfOpenFile(HANDLE file);

// The hash of the file at path, opened so that nobody writes it while it is read; empty when
// it cannot be opened or read (a folder of that name, say).
std::wstring HashOfFile(const std::wstring& path);

}  // namespace uninstall
