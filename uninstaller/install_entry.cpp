/*
 * Reads and deletes a product's uninstall entry in the registry. Scope picks the root key and the
 * product's bitness the registry view; both functions open with the same pair, so DeleteEntry can
 * ask EntryFolder whether the entry it was to remove is still there.
 */
#include "install_entry.h"

#include <windows.h>

#include <optional>
#include <string>

#include "win32/unique_handle.h"

namespace uninstall {
namespace {

struct RegistryKeyTraits {
  using Handle = HKEY;
  static Handle None() { return nullptr; }
  static void Close(Handle key) { RegCloseKey(key); }
};
using UniqueRegistryKey = win32::UniqueHandle<RegistryKeyTraits>;

constexpr wchar_t kEntries[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

HKEY RootOf(Scope scope) {
  return scope == Scope::kMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The installer writes the entry in the registry view of its build: the 32-bit one for the
// 32-bit build, also on 64-bit Windows.
REGSAM ViewOf(const Product& product) { return product.is64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }

}  // namespace

std::optional<std::wstring> EntryFolder(const Product& product, Scope scope) {
  const std::wstring path = std::wstring(kEntries) + L"\\" + product.name;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(RootOf(scope), path.c_str(), 0, KEY_QUERY_VALUE | ViewOf(product), &opened) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  const UniqueRegistryKey key(opened);
  DWORD size = 0;
  if (RegGetValueW(key.get(), nullptr, L"InstallLocation", RRF_RT_REG_SZ, nullptr, nullptr,
                   &size) != ERROR_SUCCESS) {
    return std::wstring();
  }
  // With 12 bytes reported for "C:\rt" and its closing null, the buffer gets 7 characters; the
  // null counted in size is cut off below.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  const size_t bytes = value.size() * sizeof(wchar_t);
  size = static_cast<DWORD>(bytes);
  if (RegGetValueW(key.get(), nullptr, L"InstallLocation", RRF_RT_REG_SZ, nullptr, value.data(),
                   &size) != ERROR_SUCCESS) {
    // A value that grew too long between the two calls also ends here.
    return std::wstring();
  }
  value.resize(size / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return value;
}

bool DeleteEntry(const Product& product, Scope scope) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(
          RootOf(scope), kEntries, 0,
          DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE | ViewOf(product),
          &opened) != ERROR_SUCCESS) {
    // The key may be closed to this user or not there at all; what counts is whether the entry can
    // still be opened.
    return !EntryFolder(product, scope);
  }
  const UniqueRegistryKey entries(opened);
  // Removes the entry's key with everything under it. The name must not be null, or the call would
  // empty the whole list of entries.
  const LSTATUS status = RegDeleteTreeW(entries.get(), product.name);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || !EntryFolder(product, scope);
}

}  // namespace uninstall
