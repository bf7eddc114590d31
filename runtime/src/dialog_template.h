#pragma once
// Builds an in-memory DLGTEMPLATEEX of standard controls.
#include <windows.h>

#include <string_view>
#include <vector>

namespace rt::detail {

class DialogTemplate {
 public:
  // Control classes by their predefined atoms.
  static constexpr WORD kButton = 0x0080;
  static constexpr WORD kStatic = 0x0082;

  // Strings end at their first NUL: the template has no length fields, only terminators.
  DialogTemplate(DWORD style, DWORD ex_style, std::wstring_view title, WORD point_size, WORD weight,
                 BYTE italic, BYTE charset, std::wstring_view face);

  // Size and place come later, at WM_INITDIALOG, when the font can be measured.
  void AddControl(WORD control_class, DWORD style, int id, std::wstring_view text);

  LPCDLGTEMPLATEW get() const { return reinterpret_cast<LPCDLGTEMPLATEW>(words_.data()); }

 private:
  void Word(WORD value) { words_.push_back(value); }
  void Dword(DWORD value);
  void String(std::wstring_view text);
  void AlignToDword();

  std::vector<WORD> words_;
  std::size_t count_at_ = 0;
};

}  // namespace rt::detail
