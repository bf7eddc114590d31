// The message box's copy of itself to the clipboard.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "box_driver.h"
#include "rt/message_box.h"
#include "test_support/import_patch.h"
#include "win32/unique_handle.h"
#include "windriver/window_view.h"

namespace {

// The clipboard is one for all the tests on the display, which may run at once: the tests
// that use it take turns, through a mutex every process of the prefix sees.
class ClipboardTurn {
 public:
  ClipboardTurn() : mutex_(CreateMutexA(nullptr, FALSE, "rt_tests clipboard")) {
    // A holder that ended without letting go (WAIT_ABANDONED) gives it up all the same.
    if (mutex_) WaitForSingleObject(mutex_.get(), INFINITE);
  }
  ClipboardTurn(const ClipboardTurn&) = delete;
  ClipboardTurn& operator=(const ClipboardTurn&) = delete;
  ~ClipboardTurn() {
    if (mutex_) ReleaseMutex(mutex_.get());
  }

 private:
  win32::UniqueKernelHandle mutex_;
};

// The clipboard's text in the given format, or nullopt when it holds none. Waits while the
// box's thread has the clipboard open.
std::optional<std::wstring> ClipboardText(UINT format) {
  for (int attempt = 0; attempt < 500 && !OpenClipboard(nullptr); ++attempt) Sleep(10);
  std::optional<std::wstring> text;
  if (HANDLE data = GetClipboardData(format)) {
    if (const void* locked = GlobalLock(data)) {
      if (format == CF_UNICODETEXT) {
        text = std::wstring(static_cast<const wchar_t*>(locked));
      } else {
        const std::string narrow(static_cast<const char*>(locked));
        text = std::wstring(narrow.begin(), narrow.end());
      }
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void EmptyTheClipboard() {
  for (int attempt = 0; attempt < 500 && !OpenClipboard(nullptr); ++attempt) Sleep(10);
  EmptyClipboard();
  CloseClipboard();
}

// Waits until the clipboard changes after sequence, for up to five seconds.
bool ClipboardChangedSince(DWORD sequence) {
  for (int i = 0; i < 500; ++i) {
    if (GetClipboardSequenceNumber() != sequence) return true;
    Sleep(10);
  }
  return false;
}

enum class CopyWay { CtrlC, CtrlInsert, WmCopy };

// Copies the box one way; true once the clipboard has changed.
bool CopyThe(HWND box, CopyWay way) {
  const DWORD sequence = GetClipboardSequenceNumber();
  if (way == CopyWay::WmCopy) {
    PostMessageA(box, WM_COPY, 0, 0);
    return ClipboardChangedSince(sequence);
  }
  const HeldKey control(box, VK_CONTROL);
  PressKey(box, way == CopyWay::CtrlC ? 'C' : VK_INSERT);
  return ClipboardChangedSince(sequence);
}

const wchar_t kDashes[] = L"---------------------------\r\n";

// Every way of copying gives the system's form of the box, and the box stays open.
TEST(Box, CopiesItselfOnCtrlCCtrlInsertAndWmCopy) {
  const ClipboardTurn turn;
  const std::wstring yes_no = std::wstring(kDashes) + L"Cap\r\n" + kDashes + L"Message\r\n" +
                              kDashes + L"Yes   No   \r\n" + kDashes;
  for (CopyWay way : {CopyWay::CtrlC, CopyWay::CtrlInsert, CopyWay::WmCopy}) {
    SCOPED_TRACE(static_cast<int>(way));
    EmptyTheClipboard();
    bool copied = false, still_open = false;
    const long long result =
        WithBox([] { return rt::Message("Message", "Cap", {}, 6); },
                [&](HWND box) {
                  ASSERT_NE(box, nullptr);
                  copied = CopyThe(box, way);
                  Sleep(50);
                  still_open = IsWindow(box) && IsWindowVisible(box);
                  PostMessageA(windriver::ReadWindow(box).buttons.back().hwnd, BM_CLICK, 0, 0);
                });
    EXPECT_TRUE(copied) << "nothing was copied";
    EXPECT_TRUE(still_open) << "copying ended the box";
    EXPECT_EQ(result, rt::BUTTON::No);
    EXPECT_EQ(ClipboardText(CF_UNICODETEXT), yes_no);
    EXPECT_EQ(ClipboardText(CF_TEXT), yes_no);
  }

  // The text as given, every kind of line break as CRLF, not as the box wraps it; labels
  // without their marks.
  std::string long_line;
  for (int i = 0; i < 300; ++i) long_line += "word ";
  EmptyTheClipboard();
  WithBox(
      [&] { return rt::Message("a|b\nc\r\nd\re " + long_line, "", rt::ICON::Hand, 8 | 16 | 32); },
      [&](HWND box) {
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(CopyThe(box, CopyWay::WmCopy));
        PostMessageA(windriver::ReadWindow(box).buttons.front().hwnd, BM_CLICK, 0, 0);
      });
  std::wstring wide_line(long_line.begin(), long_line.end());
  EXPECT_EQ(ClipboardText(CF_UNICODETEXT),
            std::wstring(kDashes) + L"\r\n" + kDashes + L"a\r\nb\r\nc\r\nd\r\ne " + wide_line +
                L"\r\n" + kDashes + L"Abort   Retry   Ignore   \r\n" + kDashes);
}

}  // namespace
