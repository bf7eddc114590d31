// The message box's copy of itself to the clipboard: its form, and a copy that cannot be
// made, which copies nothing and leaves the box open and working.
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

// Puts text on the clipboard, as another program's copy.
void SetClipboardText(const std::wstring& text) {
  for (int attempt = 0; attempt < 500 && !OpenClipboard(nullptr); ++attempt) Sleep(10);
  EmptyClipboard();
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
    if (void* data = GlobalLock(memory)) {
      std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(data));
      GlobalUnlock(memory);
      if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
    }
  }
  CloseClipboard();
}

const std::wstring kYesNoCopy = std::wstring(kDashes) + L"Cap\r\n" + kDashes + L"Message\r\n" +
                                kDashes + L"Yes   No   \r\n" + kDashes;
const std::wstring kOtherProgramsCopy = L"another program's copy";

// A box "Message" with Yes and No, which copy asks for a copy of from another thread and
// which is then ended with No. Returns the box's result; still_open says whether it was still
// open after the copy.
long long CopyThenNo(const std::function<void(HWND)>& copy, bool& still_open) {
  still_open = false;
  return WithBox([] { return rt::Message("Message", "Cap", {}, 6); },
                 [&](HWND box) {
                   ASSERT_NE(box, nullptr);
                   copy(box);
                   still_open = IsWindow(box) && IsWindowVisible(box);
                   PostMessageA(windriver::ReadWindow(box).buttons.back().hwnd, BM_CLICK, 0, 0);
                 });
}

// A program that holds the clipboard and, told by the box's EmptyClipboard that its contents
// go (WM_DESTROYCLIPBOARD), asks the box for another copy before it lets the first go on.
class CopyAskingOwner {
 public:
  explicit CopyAskingOwner(HWND box) : box_(box) {
    thread_ = std::thread([this] { Run(); });
    while (!ready_) Sleep(1);
  }
  CopyAskingOwner(const CopyAskingOwner&) = delete;
  CopyAskingOwner& operator=(const CopyAskingOwner&) = delete;
  ~CopyAskingOwner() {
    PostThreadMessageA(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  int asked() const { return asked_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<CopyAskingOwner*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Once: a box that went on copying would be asked again and again.
    if (message == WM_DESTROYCLIPBOARD && self != nullptr && self->asked_++ == 0)
      SendMessageA(self->box_, WM_COPY, 0, 0);
    return DefWindowProcA(hwnd, message, wparam, lparam);
  }

  void Run() {
    thread_id_ = GetCurrentThreadId();
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = Proc;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "rt_tests clipboard owner";
    RegisterClassA(&window_class);
    HWND hwnd = CreateWindowA(window_class.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              window_class.hInstance, nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    for (int attempt = 0; attempt < 500 && !OpenClipboard(hwnd); ++attempt) Sleep(10);
    EmptyClipboard();
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 6)) {
      if (void* data = GlobalLock(memory)) {
        std::copy_n("owner", 6, static_cast<char*>(data));
        GlobalUnlock(memory);
      }
      SetClipboardData(CF_TEXT, memory);
    }
    CloseClipboard();
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for WM_QUIT
    ready_ = true;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    DestroyWindow(hwnd);
    UnregisterClassA(window_class.lpszClassName, window_class.hInstance);
  }

  HWND box_;
  std::thread thread_;
  std::atomic<DWORD> thread_id_{0};
  std::atomic<bool> ready_{false};
  std::atomic<int> asked_{0};
};

TEST(BoxCopy, AnOwnerAskingForACopyWhileTheClipboardEmptiesGetsNone) {
  const ClipboardTurn turn;
  const RuntimeErrorWatch watch;
  int asked = 0;
  bool still_open = false;
  const long long result = CopyThenNo(
      [&](HWND box) {
        const CopyAskingOwner owner(box);
        SendMessageA(box, WM_COPY, 0, 0);
        asked = owner.asked();
      },
      still_open);
  EXPECT_EQ(asked, 1) << "the box's copy did not empty the owner's clipboard";
  EXPECT_TRUE(still_open);
  EXPECT_EQ(result, rt::BUTTON::No);
  EXPECT_EQ(ClipboardText(CF_UNICODETEXT), kYesNoCopy) << "the copy asked for first is made";
}

// What the clipboard holds after a copy.
enum class Left { kTheBoxsCopy, kWhatItHeld, kNeither };

// Each call of a copy failing in turn: the box stays open and ends with its button, and the
// clipboard keeps what it held unless it was emptied already.
struct CopyFault {
  const char* name;
  const char* module;
  const char* function;
  const void* replacement;
  Left left;
};

void PrintTo(const CopyFault& c, std::ostream* out) { *out << c.name; }

BOOL WINAPI EmptyClipboardFails() {
  SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return FALSE;
}
HGLOBAL WINAPI GlobalAllocFails(UINT, SIZE_T) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}
LPVOID WINAPI GlobalLockFails(HGLOBAL) {
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}
HANDLE WINAPI SetClipboardDataFails(UINT, HANDLE) {
  SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return nullptr;
}
// Closes it all the same, so that the clipboard is not left open, but says it failed.
BOOL(WINAPI* close_clipboard)() = nullptr;
BOOL WINAPI CloseClipboardFails() {
  close_clipboard();
  SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return FALSE;
}

class BoxCopyFaults : public testing::TestWithParam<CopyFault> {};

TEST_P(BoxCopyFaults, CopyNothingOrTheCopyAndLeaveTheBoxWorking) {
  const CopyFault& c = GetParam();
  const ClipboardTurn turn;
  const RuntimeErrorWatch watch;
  SetClipboardText(kOtherProgramsCopy);
  bool patched = false, still_open = false;
  const long long result = CopyThenNo(
      [&](HWND box) {
        const test::ImportPatch patch(c.module, c.function, c.replacement);
        patched = patch.found();
        close_clipboard = patch.original<BOOL(WINAPI*)()>();
        SendMessageA(box, WM_COPY, 0, 0);
      },
      still_open);
  ASSERT_TRUE(patched) << "the exe does not import " << c.function;
  EXPECT_TRUE(still_open);
  EXPECT_EQ(result, rt::BUTTON::No);
  const std::optional<std::wstring> left = ClipboardText(CF_UNICODETEXT);
  switch (c.left) {
    case Left::kTheBoxsCopy:
      EXPECT_EQ(left, kYesNoCopy);
      break;
    case Left::kWhatItHeld:
      EXPECT_EQ(left, kOtherProgramsCopy);
      break;
    case Left::kNeither:
      EXPECT_NE(left, kYesNoCopy);
      EXPECT_NE(left, kOtherProgramsCopy);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, BoxCopyFaults,
    testing::Values(
        CopyFault{"EmptyClipboard", "user32.dll", "EmptyClipboard",
                  reinterpret_cast<const void*>(&EmptyClipboardFails), Left::kWhatItHeld},
        CopyFault{"GlobalAlloc", "kernel32.dll", "GlobalAlloc",
                  reinterpret_cast<const void*>(&GlobalAllocFails), Left::kWhatItHeld},
        CopyFault{"GlobalLock", "kernel32.dll", "GlobalLock",
                  reinterpret_cast<const void*>(&GlobalLockFails), Left::kWhatItHeld},
        CopyFault{"SetClipboardData", "user32.dll", "SetClipboardData",
                  reinterpret_cast<const void*>(&SetClipboardDataFails), Left::kNeither},
        CopyFault{"CloseClipboard", "user32.dll", "CloseClipboard",
                  reinterpret_cast<const void*>(&CloseClipboardFails), Left::kTheBoxsCopy}),
    [](const testing::TestParamInfo<CopyFault>& param) { return std::string(param.param.name); });

}  // namespace
