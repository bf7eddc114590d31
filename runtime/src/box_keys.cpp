#include "box_keys.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "box_text.h"
#include "win32/unique_handle.h"

namespace rt::detail {

namespace {

// A copy is a convenience, and the clipboard is every program's: a copy that cannot be made
// (the clipboard held open by another program, a call that fails) copies nothing, and the box
// stays open as it was.

// Memory for the clipboard, freed unless the clipboard has taken it.
struct ClipboardMemoryTraits {
  using Handle = HGLOBAL;
  static Handle None() { return nullptr; }
  static void Close(Handle memory) { GlobalFree(memory); }
};
using ClipboardMemory = win32::UniqueHandle<ClipboardMemoryTraits>;

// The clipboard, open for one copy; what closing it answers changes nothing for the box.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  bool open() const { return open_; }

 private:
  bool open_;
};

// Whether the thread is making a copy.
thread_local bool copying = false;
struct CopyInProgress {
  CopyInProgress() { copying = true; }
  CopyInProgress(const CopyInProgress&) = delete;
  CopyInProgress& operator=(const CopyInProgress&) = delete;
  ~CopyInProgress() { copying = false; }
};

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

void CopyBox(HWND hwnd, const BoxState& state) {
  // Another copy asked for while this one empties the clipboard (by a clipboard owner that
  // answers its WM_DESTROYCLIPBOARD with a WM_COPY to the box) would close the clipboard
  // under it.
  if (copying) return;
  const CopyInProgress in_progress;
  const std::wstring copy = CopyText(state);
  // Made before the clipboard is emptied, so that a copy that fails this far leaves what the
  // clipboard held.
  ClipboardMemory memory(GlobalAlloc(GMEM_MOVEABLE, (copy.size() + 1) * sizeof(wchar_t)));
  if (!memory) return;
  void* data = GlobalLock(memory.get());
  if (data == nullptr) return;
  std::copy_n(copy.c_str(), copy.size() + 1, static_cast<wchar_t*>(data));
  GlobalUnlock(memory.get());
  const OpenedClipboard clipboard(hwnd);
  if (!clipboard.open() || !EmptyClipboard()) return;
  // The clipboard owns the memory once it has taken it.
  if (SetClipboardData(CF_UNICODETEXT, memory.get()) != nullptr) memory.release();
}

}  // namespace rt::detail
