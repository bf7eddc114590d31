#include "install_entry.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "paths.h"
#include "product.h"
#include "win32/unique_handle.h"

namespace uninstall {
namespace {

struct RegistryKeyTraits {
  using Handle = HKEY;
  static Handle None() { return nullptr; }
  static void Close(Handle key) { RegCloseKey(key); }
};
using UniqueRegistryKey = win32::UniqueHandle<RegistryKeyTraits>;

// The installer writes the entry in the registry view of its build: the 32-bit one for the
// 32-bit build, also on 64-bit Windows.
#ifdef _WIN64
constexpr REGSAM kView = KEY_WOW64_64KEY;
#else
constexpr REGSAM kView = KEY_WOW64_32KEY;
#endif

std::wstring ReadString(HKEY key, const wchar_t* name) {
  DWORD size = 0;
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return {};
  }
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, value.data(), &size) !=
      ERROR_SUCCESS) {
    return {};
  }
  value.resize(size / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return value;
}

}  // namespace

std::optional<Install> ReadInstall(HKEY root) {
  const std::wstring path =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + std::wstring(kProduct);
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | kView, &opened) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const UniqueRegistryKey key(opened);
  Install install{ReadString(key.get(), L"InstallLocation"),
                  ProgramFolderOf(ReadString(key.get(), L"UninstallString"))};
  if (install.folder.empty() || install.kept_folder.empty()) return std::nullopt;
  return install;
}

std::wstring ProgramFolderOf(std::wstring_view uninstall_string) {
  std::wstring_view program = uninstall_string;
  if (program.starts_with(L'"')) {
    program.remove_prefix(1);
    program = program.substr(0, program.find(L'"'));
  }
  return FolderOf(program);
}

std::wstring FolderOfInstall(const Install& install, std::wstring_view folder) {
  if (SameFolder(folder, install.folder)) return install.folder;
  if (SameFolder(folder, install.kept_folder)) return install.kept_folder;
  return {};
}

}  // namespace uninstall
