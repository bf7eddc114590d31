#include "places.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "product.h"
#include "win32/unique_handle.h"

namespace uninstall {
namespace {

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

#ifndef _WIN64
bool IsWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

struct RegistryKeyTraits {
  using Handle = HKEY;
  static Handle None() { return nullptr; }
  static void Close(Handle key) { RegCloseKey(key); }
};

// The 64-bit Common Files, seen from a 32-bit process on 64-bit Windows: the system's known
// folder for it answers only 64-bit processes, so its own value in HKLM, which only
// administrators can write, is read.
std::wstring CommonFiles64FromWow64() {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS) {
    return {};
  }
  const win32::UniqueHandle<RegistryKeyTraits> key(opened);
  wchar_t value[MAX_PATH + 1] = {};
  DWORD size = sizeof value - sizeof(wchar_t);
  if (RegGetValueW(key.get(), nullptr, L"CommonFilesDir", RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  return value;
}
#endif

std::wstring CommonFiles(bool is64) {
  if (!is64) return KnownFolder(FOLDERID_ProgramFilesCommonX86);
#ifdef _WIN64
  return KnownFolder(FOLDERID_ProgramFilesCommon);
#else
  // A 32-bit Windows has no 64-bit build installed.
  return IsWow64() ? CommonFiles64FromWow64() : std::wstring();
#endif
}

std::wstring Below(const std::wstring& folder, const wchar_t* name) {
  if (folder.empty()) return {};
  return folder + L"\\" + name;
}

std::wstring WithoutTrailingBackslash(std::wstring path) {
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

}  // namespace

Product OwnProduct() { return {kProduct, kProductIs64}; }
Product OtherProduct() { return {kOtherProduct, !kProductIs64}; }

const wchar_t* ScopeName(Scope scope) { return scope == Scope::kMachine ? L"machine" : L"user"; }

std::wstring KeptFolder(const Product& product, Scope scope) {
  if (scope == Scope::kUser) return Below(KnownFolder(FOLDERID_LocalAppData), product.name);
  return Below(CommonFiles(product.is64), product.name);
}

std::wstring StartMenuFolder(const Product& product, Scope scope) {
  return Below(KnownFolder(scope == Scope::kMachine ? FOLDERID_CommonPrograms : FOLDERID_Programs),
               product.name);
}

std::wstring SystemTempFolder() {
  wchar_t windows[MAX_PATH + 1] = {};
  // The shared one: a program that is not terminal-server aware may be given a folder of its own.
  const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return {};
  return WithoutTrailingBackslash(windows) + L"\\Temp";
}

std::wstring UserTempFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, path);
  if (length == 0 || length > MAX_PATH) return {};
  return WithoutTrailingBackslash(std::wstring(path, length));
}

}  // namespace uninstall
