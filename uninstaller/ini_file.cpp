/*
 * Builds an INI text in memory and writes it in one go; reads single values back through the
 * system's profile calls. A value belongs to the section started last, so Section has to come
 * before its Values.
 */
#include "ini_file.h"

#include <windows.h>

#include <string>
#include <string_view>

#include "win32/unique_handle.h"

namespace uninstall {
namespace {

// Doubling from 260, the buffer in ReadIniValue reaches 33280, the first size not below this, and
// then gives up.
constexpr size_t kLongestValue = 32 * 1024;

}  // namespace

void IniText::Section(std::wstring_view name) {
  text_ += L"[";
  text_ += name;
  text_ += L"]\r\n";
}

void IniText::Value(std::wstring_view key, std::wstring_view value) {
  text_ += key;
  text_ += L"=";
  // Text after a line break could pass for a key or section of its own: "a\r\n[Files]" is written
  // as "a".
  text_ += value.substr(0, value.find_first_of(L"\r\n"));
  text_ += L"\r\n";
}

bool IniText::WriteTo(const std::wstring& path) const {
  const win32::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  const std::wstring content = L"\xFEFF" + text_;
  const size_t bytes = content.size() * sizeof(wchar_t);
  const auto size = static_cast<DWORD>(bytes);
  DWORD written = 0;
  return WriteFile(file.get(), content.data(), size, &written, nullptr) && written == size;
}

std::wstring ReadIniValue(const std::wstring& path, const wchar_t* section, const wchar_t* key) {
  std::wstring value(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetPrivateProfileStringW(section, key, L"", value.data(),
                                                  static_cast<DWORD>(value.size()), path.c_str());
    // size - 1: the value was cut to fit.
    if (length + 1 < value.size()) {
      value.resize(length);
      return value;
    }
    // No value of ours is that long: a file that holds one is not ours.
    if (value.size() >= kLongestValue) return {};
    // A value of 259 characters fills a buffer of 260 just as a cut one does, so it is read again
    // with 520.
    value.resize(value.size() * 2);
  }
}

}  // namespace uninstall
