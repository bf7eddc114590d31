#pragma once
// The INI files the uninstaller writes (the install record, the helper's answers): written
// whole, in UTF-16 with a byte-order mark, so the system's profile calls, NSIS's ReadINIStr among
// them, read every folder name as it is.
#include <string>
#include <string_view>

namespace uninstall {

class IniText {
 public:
  void Section(std::wstring_view name);
  // A value holds no line break; one that does is cut there.
  void Value(std::wstring_view key, std::wstring_view value);
  // Writes the file anew; false when it cannot (GetLastError tells why).
  bool WriteTo(const std::wstring& path) const;
  const std::wstring& text() const { return text_; }

 private:
  std::wstring text_;
};

// A value of an INI file, as the profile calls read it; empty when there is none.
std::wstring ReadIniValue(const std::wstring& path, const wchar_t* section, const wchar_t* key);

}  // namespace uninstall
