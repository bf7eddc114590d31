#include "dialog_template.h"

namespace rt::detail {

DialogTemplate::DialogTemplate(DWORD style, DWORD ex_style, std::wstring_view title,
                               WORD point_size, WORD weight, BYTE italic, BYTE charset,
                               std::wstring_view face) {
  Word(1);       // dlgVer
  Word(0xFFFF);  // signature: extended template
  Dword(0);      // helpID
  Dword(ex_style);
  Dword(style | DS_SETFONT);
  count_at_ = words_.size();
  Word(0);                              // cDlgItems, counted by AddControl
  for (int i = 0; i < 4; ++i) Word(0);  // x, y, cx, cy
  Word(0);                              // no menu
  Word(0);                              // the standard dialog class
  String(title);
  Word(point_size);
  Word(weight);
  Word(static_cast<WORD>(italic | (charset << 8)));
  String(face);
}

void DialogTemplate::AddControl(WORD control_class, DWORD style, int id, std::wstring_view text) {
  AlignToDword();
  Dword(0);  // helpID
  Dword(0);  // exStyle
  Dword(style | WS_CHILD | WS_VISIBLE);
  for (int i = 0; i < 4; ++i) Word(0);
  Dword(static_cast<DWORD>(id));
  Word(0xFFFF);
  Word(control_class);
  String(text);
  Word(0);  // no creation data
  ++words_[count_at_];
}

void DialogTemplate::Dword(DWORD value) {
  Word(LOWORD(value));
  Word(HIWORD(value));
}

void DialogTemplate::String(std::wstring_view text) {
  for (wchar_t c : text.substr(0, text.find(L'\0'))) Word(static_cast<WORD>(c));
  Word(0);
}

void DialogTemplate::AlignToDword() {
  // The vector's storage is new-allocated, so even word counts are DWORD boundaries.
  if (words_.size() % 2 != 0) Word(0);
}

}  // namespace rt::detail
