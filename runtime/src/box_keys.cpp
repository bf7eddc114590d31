#include "box_keys.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "box_text.h"
#include "failure.h"

namespace rt::detail {

namespace {

// The index of the box's button that control is; none for other windows.
std::optional<std::size_t> ButtonIndex(HWND box, const box::BoxLayout& layout, HWND control) {
  if (control == nullptr || GetParent(control) != box) return std::nullopt;
  const int id = GetDlgCtrlID(control);
  for (std::size_t i = 0; i < layout.buttons.size(); ++i)
    if (layout.buttons[i].id == id) return i;
  return std::nullopt;
}

std::wstring CopyText(const BoxState& state) {
  const std::wstring rule = std::wstring(27, L'-') + L"\r\n";
  std::wstring copy = rule + state.caption + L"\r\n" + rule;
  for (std::size_t i = 0; i < state.text.size(); ++i) {
    const wchar_t c = state.text[i];
    if (c == L'\r' || c == L'\n') {
      copy += L"\r\n";
      if (c == L'\r' && i + 1 < state.text.size() && state.text[i + 1] == L'\n') ++i;
    } else {
      copy.push_back(c);
    }
  }
  copy += L"\r\n" + rule;
  for (const box::BoxButton& button : state.layout->buttons) copy += LabelOf(button) + L"   ";
  copy += L"\r\n" + rule;
  return copy;
}

}  // namespace

HWND ArrowTarget(HWND box, const box::BoxLayout& layout, const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return nullptr;
  const bool back = msg.wParam == VK_LEFT || msg.wParam == VK_UP;
  if (!back && msg.wParam != VK_RIGHT && msg.wParam != VK_DOWN) return nullptr;
  const std::optional<std::size_t> at = ButtonIndex(box, layout, msg.hwnd);
  if (!at) return nullptr;
  const std::size_t count = layout.buttons.size();
  return GetDlgItem(box, layout.buttons[(back ? *at + count - 1 : *at + 1) % count].id);
}

bool IsEnterOnButton(HWND box, const box::BoxLayout& layout, const MSG& msg) {
  return msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN &&
         ButtonIndex(box, layout, msg.hwnd).has_value();
}

bool IsCopyKey(HWND box, const MSG& msg) {
  return msg.message == WM_KEYDOWN && (msg.wParam == 'C' || msg.wParam == VK_INSERT) &&
         GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 &&
         (msg.hwnd == box || IsChild(box, msg.hwnd));
}

// A clipboard another program holds open takes nothing, as with any copy.
void CopyBox(HWND hwnd, const BoxState& state) {
  const std::wstring copy = CopyText(state);
  const std::size_t bytes = (copy.size() + 1) * sizeof(wchar_t);
  if (!OpenClipboard(hwnd)) return;
  if (!EmptyClipboard()) FailCall("EmptyClipboard");
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) FailCall("GlobalAlloc");
  void* data = GlobalLock(memory);
  if (data == nullptr) FailCall("GlobalLock");
  std::copy_n(copy.c_str(), copy.size() + 1, static_cast<wchar_t*>(data));
  GlobalUnlock(memory);
  // The clipboard owns the memory once it has taken it.
  if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) FailCall("SetClipboardData");
  if (!CloseClipboard()) FailCall("CloseClipboard");
}

}  // namespace rt::detail
