// The message box through the real dialog: what it shows, which button is default, and
// what each way of ending it returns.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "box_driver.h"
#include "rt/message_box.h"
#include "rt/threads.h"
#include "test_support/import_patch.h"
#include "window_fixture.h"
#include "windriver/window_view.h"

namespace {

// How the driver ends the box: clicks, keys and close requests, in order.
enum class Step {
  ClickFirst,
  ClickLast,
  Enter,
  Escape,
  CloseBox,
  AltF4,
  TypeN,
  TypeY,
  AltY,
  Tab,
  Right,
  Left,
  Down,
};

// One box and its ending. The defaults are a plain box, "x" captioned "c" with OK, that a
// click on OK ends.
struct BoxCase {
  const char* name = "";
  std::string_view text = "x";
  std::string_view caption = "c";
  std::string_view icon = "";  // NOLINT(readability-redundant-string-init): empty, not null
  rt::LONG buttons = 1;
  rt::LONG default_button = 0;
  Labels labels = {"OK"};
  int default_index = 0;  // of the button marked default
  std::vector<std::string> texts = {"x"};
  bool has_icon = false;
  std::vector<Step> steps = {Step::ClickFirst};
  rt::LONG result = rt::BUTTON::Ok;
};

void Perform(const windriver::WindowView& view, Step step) {
  switch (step) {
    case Step::ClickFirst:
      PostMessageA(view.buttons.front().hwnd, BM_CLICK, 0, 0);
      break;
    case Step::ClickLast:
      PostMessageA(view.buttons.back().hwnd, BM_CLICK, 0, 0);
      break;
    case Step::Enter:
      PressKey(view.hwnd, VK_RETURN);
      break;
    case Step::Escape:
      PressKey(view.hwnd, VK_ESCAPE);
      break;
    case Step::CloseBox:
      PostMessageA(view.hwnd, WM_CLOSE, 0, 0);
      break;
    case Step::AltF4:
      PressSystemKey(view.hwnd, VK_F4);
      break;
    case Step::TypeN:
      TypeChar(view.hwnd, 'n');
      break;
    case Step::TypeY:
      TypeChar(view.hwnd, 'Y');
      break;
    case Step::AltY:
      TypeSystemChar(view.hwnd, 'y');
      break;
    case Step::Tab:
      MoveFocusWithKey(view.hwnd, VK_TAB);
      break;
    case Step::Right:
      MoveFocusWithKey(view.hwnd, VK_RIGHT);
      break;
    case Step::Left:
      MoveFocusWithKey(view.hwnd, VK_LEFT);
      break;
    case Step::Down:
      MoveFocusWithKey(view.hwnd, VK_DOWN);
      break;
  }
}

const std::string_view kNoIconShortString{"\xFF\x01\x03", 3};
const std::string_view kWrongPrefix{"\xFF\x02\x03\x7F", 4};
const std::string_view kUnknownId{"\xFF\x01\x01\x00", 4};
const std::string_view kTooLong{"\xFF\x01\x03\x7F\x00", 5};

const Labels kAll{"OK", "&Yes", "&No", "&Abort", "&Retry", "&Ignore", "Cancel", "&Help"};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxCases : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxCases, ShowsAndReturns) {
  const BoxCase& c = GetParam();
  windriver::WindowView view;
  bool ended_by_steps = false;
  const long long result =
      WithBox([&] { return rt::Message(c.text, c.caption, c.icon, c.buttons, c.default_button); },
              [&](HWND box) {
                ASSERT_NE(box, nullptr) << "no box appeared";
                view = windriver::ReadWindow(box);
                for (Step step : c.steps) Perform(view, step);
                // Not ended by the driver's own last resort, a click on the first button.
                for (int i = 0; i < 1000 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(10);
                ended_by_steps = !IsWindow(box) || !IsWindowVisible(box);
              });
  EXPECT_TRUE(ended_by_steps) << "the steps did not end the box";
  // The runtime's strings end at their first NUL, as C strings do.
  EXPECT_EQ(view.caption, c.caption.substr(0, c.caption.find('\0')));
  EXPECT_EQ(view.texts, c.texts);
  EXPECT_EQ(view.has_icon, c.has_icon);
  EXPECT_EQ(ButtonTexts(view), c.labels);
  EXPECT_EQ(DefaultIndex(view), c.default_index);
  if (c.default_index >= 0 && view.buttons.size() > static_cast<std::size_t>(c.default_index)) {
    EXPECT_EQ(view.default_id, view.buttons[static_cast<std::size_t>(c.default_index)].id);
  }
  EXPECT_EQ(result, c.result);
}

// What each case shows and how it ends; a field left out has the value a plain box has.
// clang-format off
const BoxCase kBoxCases[] = {
    {.name = "OmittedButtonsGiveOk", .text = "Both threads ended", .caption = "", .buttons = 0,
     .texts = {"Both threads ended"}},
    {.name = "UnknownBitsOnlyGiveOk", .buttons = 256 | 1024, .steps = {Step::Enter}},
    {.name = "UnknownBitsIgnored", .buttons = 6 | 512, .labels = {"&Yes", "&No"},
     .steps = {Step::ClickLast}, .result = rt::BUTTON::No},
    {.name = "YesNoQuestion", .text = "Protect globals?|Yes runs forever", .caption = "Thread Test",
     .icon = rt::ICON::Question, .buttons = 6, .labels = {"&Yes", "&No"},
     .texts = {"Protect globals?\nYes runs forever"}, .has_icon = true, .result = rt::BUTTON::Yes},
    {.name = "AllEightInOrder", .text = "all", .buttons = 255, .labels = kAll, .texts = {"all"},
     .steps = {Step::ClickLast}, .result = rt::BUTTON::Help},
    {.name = "OrderIsFixedNotBySum", .buttons = 64 | 16 | 1, .labels = {"OK", "&Retry", "Cancel"},
     .steps = {Step::ClickLast}, .result = rt::BUTTON::Cancel},
    {.name = "DefaultAmongShown", .buttons = 6, .default_button = rt::BUTTON::No,
     .labels = {"&Yes", "&No"}, .default_index = 1, .steps = {Step::Enter},
     .result = rt::BUTTON::No},
    {.name = "DefaultNotShownFallsBackToFirst", .buttons = 6, .default_button = rt::BUTTON::Cancel,
     .labels = {"&Yes", "&No"}, .steps = {Step::Enter}, .result = rt::BUTTON::Yes},
    {.name = "DefaultNotAButtonCode", .buttons = 24, .default_button = 3,
     .labels = {"&Abort", "&Retry"}, .steps = {Step::Enter}, .result = rt::BUTTON::Abort},
    {.name = "EscapeWithCancel", .buttons = 65, .labels = {"OK", "Cancel"}, .steps = {Step::Escape},
     .result = rt::BUTTON::Cancel},
    {.name = "CloseBoxWithCancel", .buttons = 66, .labels = {"&Yes", "Cancel"},
     .steps = {Step::CloseBox}, .result = rt::BUTTON::Cancel},
    {.name = "EscapeAndCloseIgnoredWithoutCancel", .buttons = 6, .labels = {"&Yes", "&No"},
     .steps = {Step::Escape, Step::CloseBox, Step::ClickLast}, .result = rt::BUTTON::No},
    {.name = "AcceleratorPressesButton", .buttons = 6, .labels = {"&Yes", "&No"},
     .steps = {Step::TypeN}, .result = rt::BUTTON::No},
    // A box of OK alone: Escape, the close box and Alt+F4 are OK's own meaning there.
    {.name = "EscapeOnOkOnly", .steps = {Step::Escape}},
    {.name = "CloseBoxOnOkOnly", .steps = {Step::CloseBox}},
    {.name = "AltF4OnOkOnly", .steps = {Step::AltF4}},
    {.name = "AltF4WithCancel", .buttons = 24 | 64, .labels = {"&Abort", "&Retry", "Cancel"},
     .steps = {Step::AltF4}, .result = rt::BUTTON::Cancel},
    {.name = "AltF4IgnoredWithoutCancel", .buttons = 6, .labels = {"&Yes", "&No"},
     .steps = {Step::AltF4, Step::ClickLast}, .result = rt::BUTTON::No},
    {.name = "EscapeOnOkWithOthers", .buttons = 1 | 32, .labels = {"OK", "&Ignore"},
     .steps = {Step::Escape, Step::CloseBox, Step::ClickLast}, .result = rt::BUTTON::Ignore},
    // The keyboard: Tab and the arrows move the focus, Enter presses the focused button,
    // a mnemonic presses its button with Alt or alone.
    {.name = "TabThenEnter", .buttons = 6, .labels = {"&Yes", "&No"},
     .steps = {Step::Tab, Step::Enter}, .result = rt::BUTTON::No},
    {.name = "TabWrapsAround", .buttons = 6, .labels = {"&Yes", "&No"},
     .steps = {Step::Tab, Step::Tab, Step::Enter}, .result = rt::BUTTON::Yes},
    {.name = "RightThenEnter", .buttons = 8 | 16 | 32, .labels = {"&Abort", "&Retry", "&Ignore"},
     .steps = {Step::Right, Step::Right, Step::Enter}, .result = rt::BUTTON::Ignore},
    {.name = "LeftWrapsToTheLast", .buttons = 8 | 16 | 32,
     .labels = {"&Abort", "&Retry", "&Ignore"}, .steps = {Step::Left, Step::Enter},
     .result = rt::BUTTON::Ignore},
    {.name = "DownThenEnter", .buttons = 6, .labels = {"&Yes", "&No"},
     .steps = {Step::Down, Step::Enter}, .result = rt::BUTTON::No},
    {.name = "AltMnemonicPresses", .buttons = 6, .default_button = rt::BUTTON::No,
     .labels = {"&Yes", "&No"}, .default_index = 1, .steps = {Step::AltY},
     .result = rt::BUTTON::Yes},
    {.name = "MnemonicAlonePresses", .buttons = 6, .default_button = rt::BUTTON::No,
     .labels = {"&Yes", "&No"}, .default_index = 1, .steps = {Step::TypeY},
     .result = rt::BUTTON::Yes},
    {.name = "LineBreaksAndAmpersand", .text = "a|b||c & d", .texts = {"a\nb\n\nc & d"}},
    {.name = "EmptyTextAndCaption", .text = "", .caption = "", .texts = {""}},
    {.name = "HandIcon", .icon = rt::ICON::Hand, .has_icon = true},
    {.name = "IconTooShort", .icon = kNoIconShortString},
    {.name = "IconWrongPrefix", .icon = kWrongPrefix},
    {.name = "IconUnknownId", .icon = kUnknownId},
    {.name = "NulEndsText", .text = std::string_view("abc\0def", 7), .texts = {"abc"}},
    {.name = "LoneNulTextAndCaption", .text = std::string_view("\0", 1),
     .caption = std::string_view("\0", 1), .buttons = 6, .labels = {"&Yes", "&No"}, .texts = {""},
     .steps = {Step::ClickLast}, .result = rt::BUTTON::No},
    {.name = "NulEndsCaption", .caption = std::string_view("Cap\0tion|", 9),
     .steps = {Step::Enter}},
    {.name = "IconTooLong", .icon = kTooLong},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxCases, testing::ValuesIn(kBoxCases),
                         [](const testing::TestParamInfo<BoxCase>& param) {
                           return std::string(param.param.name);
                         });

RECT WorkArea() {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

TEST(Box, LongTextWrapsInsideTheWorkArea) {
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "word ";
  windriver::WindowView view;
  RECT text_rect{};
  const long long result = WithBox([&] { return rt::Message(text, "Long"); },
                                   [&](HWND box) {
                                     ASSERT_NE(box, nullptr);
                                     view = windriver::ReadWindow(box);
                                     HWND label = FindWindowExA(box, nullptr, "Static", nullptr);
                                     GetWindowRect(label, &text_rect);
                                     PostMessageA(view.buttons.front().hwnd, BM_CLICK, 0, 0);
                                   });
  const RECT work = WorkArea();
  EXPECT_GE(view.rect.left, work.left);
  EXPECT_GE(view.rect.top, work.top);
  EXPECT_LE(view.rect.right, work.right);
  EXPECT_LE(view.rect.bottom, work.bottom);
  EXPECT_LE(text_rect.right - text_rect.left, (work.right - work.left) * 2 / 3);
  EXPECT_GT(text_rect.bottom - text_rect.top, 100);  // many lines, not one
  EXPECT_EQ(result, rt::BUTTON::Ok);
}

TEST(Box, WithoutOwnerIsCentredOnTheScreen) {
  windriver::WindowView view;
  WithBox([&] { return rt::Message("centre", "Centre"); },
          [&](HWND box) {
            ASSERT_NE(box, nullptr);
            view = windriver::ReadWindow(box);
            PostMessageA(view.buttons.front().hwnd, BM_CLICK, 0, 0);
          });
  const RECT work = WorkArea();
  EXPECT_EQ(view.owner, nullptr);
  EXPECT_NEAR((view.rect.left + view.rect.right) / 2, (work.left + work.right) / 2, 2);
  EXPECT_NEAR((view.rect.top + view.rect.bottom) / 2, (work.top + work.bottom) / 2, 2);
}

struct CodePageCase {
  UINT code_page;
  std::wstring text;     // as the box shows it
  std::wstring caption;  // the same characters, where "|" is not a break
};

// "|" breaks the text only where it is a character: in code pages 932 and 936 the byte 0x7C
// is also the second half of two-byte characters. The text is katakana PO, a full-width minus
// and katakana SO in 932 (three ideographs in 936), then a break and "next". Run in the
// prefix's own code page; CTest runs it once more under 932 and 936 (its LC_ALL), naming the
// code page it must then find in RT_TEST_CODE_PAGE.
TEST(BoxCodePage, BarsBreakOnlyWhereTheyAreCharacters) {
  const CodePageCase cases[] = {
      {1252, L"\u0192\n\u0081\n\u0192\\\nnext", L"\u0192|\u0081|\u0192\\"},
      {932, L"\u30DD\uFF0D\u30BD\nnext", L"\u30DD\uFF0D\u30BD"},
      {936, L"\u5104\u4E85\u50DC\nnext", L"\u5104\u4E85\u50DC"},
  };
  char wanted[8]{};
  if (GetEnvironmentVariableA("RT_TEST_CODE_PAGE", wanted, sizeof wanted) != 0) {
    ASSERT_EQ(std::to_string(GetACP()), wanted) << "the code page asked for";
  }
  const auto* const found =
      std::find_if(std::begin(cases), std::end(cases),
                   [](const CodePageCase& c) { return c.code_page == GetACP(); });
  if (found == std::end(cases)) GTEST_SKIP() << "no case for code page " << GetACP();
  windriver::WindowView view;
  WithBox([] { return rt::Message("\x83\x7C\x81\x7C\x83\x5C|next", "\x83\x7C\x81\x7C\x83\x5C"); },
          [&](HWND box) {
            ASSERT_NE(box, nullptr);
            view = windriver::ReadWindow(box);
            PostMessageA(view.buttons.front().hwnd, BM_CLICK, 0, 0);
          });
  const std::vector<windriver::ControlView> statics = view.TextControls();
  ASSERT_EQ(statics.size(), 1u);
  EXPECT_EQ(statics[0].wide_text, found->text);
  EXPECT_EQ(view.wide_caption, found->caption);
}

// The focus of the box's thread. While another program's window is active (tests run in
// parallel on one display) the dialog keeps its focus aside and gives it back when it is
// activated again, so ask for that before reading.
HWND FocusWithin(HWND box) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const DWORD thread = GetWindowThreadProcessId(box, nullptr);
  if (GetGUIThreadInfo(thread, &info) && info.hwndFocus != nullptr) return info.hwndFocus;
  SendMessageA(box, WM_ACTIVATE, WA_ACTIVE, 0);
  GetGUIThreadInfo(thread, &info);
  return info.hwndFocus;
}

TEST(Box, FocusStartsOnTheDefaultButton) {
  HWND focus = nullptr;
  windriver::WindowView view;
  WithBox([&] { return rt::Message("x", "Focus", {}, 6, rt::BUTTON::No); },
          [&](HWND box) {
            ASSERT_NE(box, nullptr);
            view = windriver::ReadWindow(box);
            focus = FocusWithin(box);
            PostMessageA(view.buttons.front().hwnd, BM_CLICK, 0, 0);
          });
  ASSERT_EQ(view.buttons.size(), 2u);
  EXPECT_EQ(focus, view.buttons[1].hwnd);
}

}  // namespace

namespace {

// How the box's text and caption sit in it, read from its controls.
struct Fit {
  SIZE text_control{};  // the text control's client area
  SIZE text_needed{};   // DrawText's measure of its own text in its own font and DC
  SIZE text_ink{};      // how far the control's own painting reaches
  int box_client_width = 0;
  int box_width = 0;
  int caption_needed = 0;  // the caption's width in the caption font
};

HWND TextControl(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    char name[16]{};
    GetClassNameA(child, name, sizeof name);
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(child, GWL_STYLE));
    if (lstrcmpiA(name, "Static") == 0 && (style & SS_TYPEMASK) != SS_ICON) return child;
  }
  return nullptr;
}

// How far the control's own painting reaches: it paints into a bitmap larger than itself,
// so what it draws shows whatever windows cover it on the screen.
SIZE InkExtent(HWND control, SIZE client) {
  const int width = client.cx + 100, height = client.cy + 100;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
  RECT all{0, 0, width, height};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
  SIZE ink{0, 0};
  const COLORREF background = GetPixel(memory, width - 1, height - 1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF pixel = GetPixel(memory, x, y);
      if (pixel != background && pixel != GetSysColor(COLOR_BTNFACE) &&
          pixel != GetSysColor(COLOR_WINDOW)) {
        ink.cx = std::max<LONG>(ink.cx, x + 1);
        ink.cy = std::max<LONG>(ink.cy, y + 1);
      }
    }
  }
  SelectObject(memory, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return ink;
}

int CaptionWidth(const std::string& caption) {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectA(&metrics.lfCaptionFont);
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  SIZE size{};
  GetTextExtentPoint32A(screen, caption.c_str(), static_cast<int>(caption.size()), &size);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  DeleteObject(font);
  return size.cx;
}

Fit MeasureFit(HWND box) {
  Fit fit;
  RECT box_client{}, box_rect{};
  GetClientRect(box, &box_client);
  GetWindowRect(box, &box_rect);
  fit.box_client_width = box_client.right;
  fit.box_width = box_rect.right - box_rect.left;
  fit.caption_needed = CaptionWidth(windriver::TextOf(box));

  HWND label = TextControl(box);
  if (label == nullptr) return fit;
  RECT client{};
  GetClientRect(label, &client);
  fit.text_control = {client.right, client.bottom};
  const std::string text = windriver::TextOf(label);
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
  RECT needed{0, 0, client.right, 0};
  DrawTextA(dc, text.c_str(), -1, &needed,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  fit.text_needed = {needed.right, needed.bottom};
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  fit.text_ink = InkExtent(label, fit.text_control);
  return fit;
}

struct FitCase {
  const char* name;
  const char* text;
  const char* caption;
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class BoxFits : public testing::TestWithParam<FitCase> {};

// The text is never clipped, the caption shows whole beside the close button, and even a
// short box has a usual message box's width.
TEST_P(BoxFits, ShowsAllOfTextAndCaption) {
  const FitCase& c = GetParam();
  Fit fit;
  WithBox([&] { return rt::Message(c.text, c.caption, rt::ICON::Question, 6); },
          [&](HWND box) {
            ASSERT_NE(box, nullptr);
            fit = MeasureFit(box);
            PostMessageA(FindWindowExA(box, nullptr, "Button", nullptr), BM_CLICK, 0, 0);
          });
  EXPECT_GE(fit.text_control.cx, fit.text_needed.cx);
  EXPECT_GE(fit.text_control.cy, fit.text_needed.cy);
  // The control clips what it draws: ink up to its last column means a cut-off glyph.
  // (Descenders reach the last row by right, so only DrawText's height tells there.)
  EXPECT_GT(fit.text_ink.cx, 0) << "the text control painted nothing";
  EXPECT_LT(fit.text_ink.cx, fit.text_control.cx) << "the text is cut off at the right";
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  EXPECT_GE(fit.box_client_width, MulDiv(200, dpi, 96));
  const int frame = fit.box_width - fit.box_client_width;
  EXPECT_GE(fit.box_width, frame + fit.caption_needed + GetSystemMetrics(SM_CXSIZE))
      << "the caption does not fit beside the close button";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BoxFits,
    testing::Values(
        FitCase{"Question",
                "Protect global variables with a critical Section?|Warning - with critical "
                "sections the program will not mess up so it will run forever.",
                "Thread Test"},
        FitCase{"Ended", "Both threads ended", ""}, FitCase{"FileChanged", "FileChanged", ""},
        FitCase{"Result", "Thread10 messed up first", ""},
        FitCase{"NoDirectory", "Directory c:\\mydownloads doesnt exist", ""},
        FitCase{"OneLetter", "W", "W"},
        FitCase{"LongCaption", "x", "A caption much longer than the text of its box, all of it"},
        FitCase{"EndsInPunctuation", "iiiiiiiiiiiiiiiiiiiiiiii.|WWWWWWWWWWWWWWWW.", "."}),
    [](const testing::TestParamInfo<FitCase>& param) { return std::string(param.param.name); });

}  // namespace

namespace {

// Texts and captions at and past every limit a box has: the template's, the screen's and
// the system's window texts'. Whatever comes, the box shows inside the work area with every
// button whole, and what it cannot show is cut and ends in an ellipsis.
struct HostileCase {
  const char* name;
  std::string text;
  std::string caption;
  rt::LONG buttons;
  bool text_must_be_cut;  // more than any screen shows
  bool caption_must_be_cut;
};

constexpr wchar_t kEllipsis = L'\u2026';

std::string Repeat(std::string_view piece, std::size_t length) {
  std::string text;
  while (text.size() < length) text += piece;
  text.resize(length);
  return text;
}

// Text as its characters only: line breaks and spaces are where a box may break a line.
std::wstring Glyphs(std::wstring_view text) {
  std::wstring glyphs;
  for (wchar_t c : text)
    if (c != L' ' && c != L'\t' && c != L'\n' && c != L'\r' && c != L'|') glyphs.push_back(c);
  return glyphs;
}

std::wstring Widened(std::string_view text) {
  return std::wstring(text.begin(), text.end());  // the cases are ASCII
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Shown is the start of given, whole or cut off with an ellipsis.
void ExpectShownFrom(const std::wstring& shown, std::string_view given, bool must_be_cut,
                     const char* what) {
  const std::wstring all = Glyphs(Widened(given));
  std::wstring seen = Glyphs(shown);
  const bool cut = !seen.empty() && seen.back() == kEllipsis;
  if (cut) seen.pop_back();
  EXPECT_EQ(all.compare(0, seen.size(), seen), 0) << what << " is not the start of the given one";
  if (must_be_cut) {
    EXPECT_TRUE(cut) << what << " of " << given.size() << " characters is not cut";
  }
  EXPECT_EQ(cut, seen.size() < all.size())
      << what << ": " << seen.size() << " of " << all.size() << " characters shown";
}

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileBoxes : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileBoxes, ShowInsideTheWorkAreaWithEveryButtonWhole) {
  const HostileCase& c = GetParam();
  windriver::WindowView view;
  SIZE needed{};
  std::vector<bool> visible;
  const long long result =
      WithBox([&] { return rt::Message(c.text, c.caption, rt::ICON::Exclamation, c.buttons); },
              [&](HWND box) {
                ASSERT_NE(box, nullptr) << "no box appeared";
                view = windriver::ReadWindow(box);
                for (const windriver::ButtonView& button : view.buttons) {
                  visible.push_back(IsWindowVisible(button.hwnd));
                }
                // How much room the shown text needs, in the control's own font.
                const std::vector<windriver::ControlView> statics = view.TextControls();
                if (!statics.empty()) {
                  HWND label = statics.front().hwnd;
                  RECT client{};
                  GetClientRect(label, &client);
                  const std::wstring& text = statics.front().wide_text;
                  HDC dc = GetDC(label);
                  HGDIOBJ old = SelectObject(
                      dc, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
                  RECT rect{0, 0, client.right, 0};
                  DrawTextW(dc, text.c_str(), -1, &rect,
                            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
                  needed = {rect.right, rect.bottom};
                  SelectObject(dc, old);
                  ReleaseDC(label, dc);
                }
                if (!view.buttons.empty()) PostMessageA(view.buttons.back().hwnd, BM_CLICK, 0, 0);
              });
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_TRUE(Inside(view.rect, work))
      << "box " << RectText(view.rect) << ", work area " << RectText(work);
  const std::vector<windriver::ControlView> statics = view.TextControls();
  ASSERT_EQ(statics.size(), 1u);
  const RECT& text = statics[0].rect;
  EXPECT_TRUE(Inside(text, view.client))
      << "text " << RectText(text) << ", client area " << RectText(view.client);
  EXPECT_LE(needed.cx, text.right - text.left) << "the text is cut off at the right";
  EXPECT_LE(needed.cy, text.bottom - text.top) << "the text is cut off at the bottom";
  ASSERT_FALSE(view.buttons.empty());
  for (std::size_t i = 0; i < view.buttons.size(); ++i) {
    const RECT& button = view.buttons[i].rect;
    const std::string& label = view.buttons[i].text;
    EXPECT_TRUE(Inside(button, view.client))
        << label << " at " << RectText(button) << ", client area " << RectText(view.client);
    EXPECT_TRUE(i < visible.size() && visible[i]) << label << " is hidden";
    EXPECT_GE(button.top, text.bottom) << label << " covers the text";
    for (std::size_t j = 0; j < i; ++j) {
      RECT both{};
      EXPECT_FALSE(IntersectRect(&both, &button, &view.buttons[j].rect))
          << label << " covers " << view.buttons[j].text;
    }
  }
  ExpectShownFrom(statics[0].wide_text, c.text, c.text_must_be_cut, "the text");
  ExpectShownFrom(view.wide_caption, c.caption, c.caption_must_be_cut, "the caption");
  EXPECT_LE(CaptionWidth(view.caption) + GetSystemMetrics(SM_CXSIZE),
            view.client.right - view.client.left)
      << "the caption does not fit beside the close button";
  rt::LONG last = 0;
  for (rt::LONG code = 1; code <= 128; code *= 2)
    if ((c.buttons & code) != 0) last = code;
  EXPECT_EQ(result, last != 0 ? last : rt::BUTTON::Ok);
}

std::string LongPath() {
  std::string path = "c:\\mydownloads";
  for (int i = 0; path.size() < 330; ++i) path += "\\folder" + std::to_string(i);
  path.resize(330);
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, HostileBoxes,
    testing::Values(
        HostileCase{"PathWithoutSpaces", LongPath(), "Path", 1, false, false},
        HostileCase{"ThreeThousandWs", std::string(3000, 'W'), "W", 1, false, false},
        HostileCase{"ThreeThousandWsEveryButton", std::string(3000, 'W'), "W", 255, false, false},
        HostileCase{"WordsPastTheScreen", Repeat("several words ", 20000), "", 6, true, false},
        HostileCase{"Text32767", std::string(32767, 'x'), "x", 1, true, false},
        HostileCase{"Text65536", std::string(65536, 'x'), "x", 1, true, false},
        HostileCase{"Text65537", std::string(65537, 'x'), "x", 1, true, false},
        HostileCase{"LinesPastTheScreen", Repeat("line|", 5000), "Lines", 1, true, false},
        // Tabs are measured as the control expands them, or it would break lines again.
        HostileCase{"TabsPastTheScreen", Repeat("a\tbb\tccc\tdddd\t\r\n\t", 20000), "Tabs", 1, true,
                    false},
        HostileCase{"TabbedLinesWiderThanTheScreen", Repeat("word\t", 400) + "|end", "Tabs", 1,
                    false, false},
        HostileCase{"Caption32767", "x", std::string(32767, 'c'), 1, false, true},
        HostileCase{"Caption40000", "x", std::string(40000, 'c'), 64, false, true},
        HostileCase{"BothOneMegabyte", Repeat("ab cd|", 1 << 20), std::string(1 << 20, 'c'), 1,
                    true, true}),
    [](const testing::TestParamInfo<HostileCase>& param) { return std::string(param.param.name); });

// Drops what a failed run left, so that later tests of this program see an empty queue.
void DrainQuit() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// WM_QUIT is dropped by the box's loop as by the runtime's event loop: a box with one
// waiting shows, one arriving while it is open does not end it, and none is left behind.
TEST(Box, QuitMessageNeitherSkipsNorEndsIt) {
  DrainQuit();
  PostQuitMessage(6);
  bool shown = false;
  const long long first = WithBox([] { return rt::Message("quit waiting", "Quit", {}, 6); },
                                  [&](HWND box) {
                                    ASSERT_NE(box, nullptr) << "the box did not show";
                                    shown = true;
                                    const windriver::WindowView view = windriver::ReadWindow(box);
                                    const DWORD thread = GetWindowThreadProcessId(box, nullptr);
                                    PostThreadMessageA(thread, WM_QUIT, 7, 0);
                                    PostMessageA(view.buttons.back().hwnd, BM_CLICK, 0, 0);
                                  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(first, rt::BUTTON::No);
  bool shown_later = false;
  const long long later =
      WithBox([] { return rt::Message("later", "Quit", {}, 6); },
              [&](HWND box) {
                ASSERT_NE(box, nullptr) << "the later box did not show";
                shown_later = true;
                PostMessageA(windriver::ReadWindow(box).buttons.front().hwnd, BM_CLICK, 0, 0);
              });
  EXPECT_TRUE(shown_later);
  EXPECT_EQ(later, rt::BUTTON::Yes);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "WM_QUIT left behind";
  DrainQuit();
}

std::atomic<HWND> destroyed_box{nullptr};

BOOL CALLBACK DestroyThreadDialog(HWND hwnd, LPARAM) {
  char name[16]{};
  if (GetClassNameA(hwnd, name, sizeof name) == 0 || lstrcmpA(name, "#32770") != 0 ||
      !IsWindowVisible(hwnd))
    return TRUE;
  DestroyWindow(hwnd);
  destroyed_box = hwnd;
  return FALSE;
}

// Destroys the box once: a WM_TIMER already queued when the timer is killed still comes, and
// must leave the box shown again alone.
void CALLBACK DestroyTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
  if (destroyed_box == nullptr) EnumThreadWindows(GetCurrentThreadId(), DestroyThreadDialog, 0);
  if (destroyed_box != nullptr) KillTimer(nullptr, timer);
}

// Only a button ends a box: one destroyed by other code of its thread shows again.
TEST(Box, DestroyedWithoutAButtonShowsAgain) {
  destroyed_box = nullptr;
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, DestroyTheBox);
  ASSERT_NE(timer, 0u);
  const DWORD thread = GetCurrentThreadId();
  HWND again = nullptr;
  const long long result =
      WithBox([] { return rt::Message("again", "Again", {}, 6); },
              [&](HWND box) {
                ASSERT_NE(box, nullptr);
                // The timer may destroy the first box before this thread has seen it, so the
                // box found may already be the one shown again: wait for the destroy instead.
                const auto deadline = GetTickCount64() + 20000;
                while (destroyed_box.load() == nullptr && GetTickCount64() < deadline) Sleep(10);
                ASSERT_NE(destroyed_box.load(), nullptr) << "the box was not destroyed";
                again = WaitForDialog(thread, destroyed_box.load());
                ASSERT_NE(again, nullptr) << "the box did not show again";
                PostMessageA(windriver::ReadWindow(again).buttons.front().hwnd, BM_CLICK, 0, 0);
              });
  KillTimer(nullptr, timer);
  EXPECT_NE(destroyed_box.load(), nullptr);
  EXPECT_EQ(result, rt::BUTTON::Yes);
}

}  // namespace

namespace {

// What the box played, recorded on its thread and read on the driver's.
std::atomic<int> sound_count{0};
std::atomic<UINT> last_sound{0};

BOOL WINAPI RecordSound(UINT type) {
  last_sound = type;
  ++sound_count;
  return TRUE;
}

struct SoundCase {
  const char* name;
  std::string_view icon;
  UINT sound;
};

void PrintTo(const SoundCase& c, std::ostream* out) { *out << c.name; }

class BoxSounds : public testing::TestWithParam<SoundCase> {};

// The box plays the sound of its icon's kind as it opens, once; the default sound without
// an icon.
TEST_P(BoxSounds, PlaysTheIconsSoundOnceAsItOpens) {
  sound_count = 0;
  const test::ImportPatch patch("user32.dll", "MessageBeep",
                                reinterpret_cast<const void*>(&RecordSound));
  ASSERT_TRUE(patch.found());
  bool heard_while_open = false;
  WithBox([&] { return rt::Message("x", "Sound", GetParam().icon); },
          [&](HWND box) {
            ASSERT_NE(box, nullptr);
            for (int i = 0; i < 1000 && sound_count == 0; ++i) Sleep(10);
            heard_while_open = sound_count > 0 && IsWindowVisible(box);
            PostMessageA(windriver::ReadWindow(box).buttons.front().hwnd, BM_CLICK, 0, 0);
          });
  EXPECT_TRUE(heard_while_open) << "no sound while the box was open";
  EXPECT_EQ(sound_count, 1);
  EXPECT_EQ(last_sound, GetParam().sound);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxSounds,
    testing::Values(SoundCase{"Question", rt::ICON::Question, MB_ICONQUESTION},
                    SoundCase{"Hand", rt::ICON::Hand, MB_ICONHAND},
                    SoundCase{"Exclamation", rt::ICON::Exclamation, MB_ICONEXCLAMATION},
                    SoundCase{"Asterisk", rt::ICON::Asterisk, MB_ICONASTERISK},
                    SoundCase{"None", {}, MB_OK}),
    [](const testing::TestParamInfo<SoundCase>& param) { return std::string(param.param.name); });

}  // namespace
