// The message box through the real dialog: what it shows, which button is default, and
// what each way of ending it returns.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_driver.h"
#include "rt/message_box.h"

namespace {

using Labels = std::vector<std::string>;

// How the driver ends the box: clicks, keys and close requests, in order.
enum class Step { ClickFirst, ClickLast, Enter, Escape, CloseBox, TypeN };

struct BoxCase {
  const char* name;
  std::string_view text;
  std::string_view caption;
  std::string_view icon;
  rt::LONG buttons;
  rt::LONG default_button;
  Labels labels;
  int default_index;
  std::vector<std::string> texts;
  bool has_icon;
  std::vector<Step> steps;
  rt::LONG result;
};

void Perform(const BoxView& view, Step step) {
  switch (step) {
    case Step::ClickFirst:
      PostMessageA(view.button_handles.front(), BM_CLICK, 0, 0);
      break;
    case Step::ClickLast:
      PostMessageA(view.button_handles.back(), BM_CLICK, 0, 0);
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
    case Step::TypeN:
      TypeChar(view.hwnd, 'n');
      break;
  }
}

const std::string_view kNoIconShortString{"\xFF\x01\x03", 3};
const std::string_view kWrongPrefix{"\xFF\x02\x03\x7F", 4};
const std::string_view kUnknownId{"\xFF\x01\x01\x00", 4};
const std::string_view kTooLong{"\xFF\x01\x03\x7F\x00", 5};

const Labels kAll{"OK", "&Yes", "&No", "&Abort", "&Retry", "&Ignore", "Cancel", "&Help"};

class MessageBoxCases : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxCases, ShowsAndReturns) {
  const BoxCase& c = GetParam();
  BoxView view;
  const long long result =
      WithBox([&] { return rt::Message(c.text, c.caption, c.icon, c.buttons, c.default_button); },
              [&](HWND box) {
                ASSERT_NE(box, nullptr) << "no box appeared";
                view = ReadBox(box);
                for (Step step : c.steps) Perform(view, step);
              });
  EXPECT_EQ(view.caption, c.caption);
  EXPECT_EQ(view.texts, c.texts);
  EXPECT_EQ(view.has_icon, c.has_icon);
  EXPECT_EQ(view.buttons, c.labels);
  EXPECT_EQ(view.default_button, c.default_index);
  if (c.default_index >= 0 && view.button_ids.size() > std::size_t(c.default_index)) {
    EXPECT_EQ(view.default_id, view.button_ids[std::size_t(c.default_index)]);
  }
  EXPECT_EQ(result, c.result);
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxCases,
                         testing::Values(BoxCase{"OmittedButtonsGiveOk",
                                                 "Both threads ended",
                                                 "",
                                                 "",
                                                 0,
                                                 0,
                                                 {"OK"},
                                                 0,
                                                 {"Both threads ended"},
                                                 false,
                                                 {Step::ClickFirst},
                                                 rt::BUTTON::Ok},
                                         BoxCase{"UnknownBitsOnlyGiveOk",
                                                 "x",
                                                 "c",
                                                 "",
                                                 256 | 1024,
                                                 0,
                                                 {"OK"},
                                                 0,
                                                 {"x"},
                                                 false,
                                                 {Step::Enter},
                                                 rt::BUTTON::Ok},
                                         BoxCase{"UnknownBitsIgnored",
                                                 "x",
                                                 "c",
                                                 "",
                                                 6 | 512,
                                                 0,
                                                 {"&Yes", "&No"},
                                                 0,
                                                 {"x"},
                                                 false,
                                                 {Step::ClickLast},
                                                 rt::BUTTON::No},
                                         BoxCase{"YesNoQuestion",
                                                 "Protect globals?|Yes runs forever",
                                                 "Thread Test",
                                                 rt::ICON::Question,
                                                 6,
                                                 0,
                                                 {"&Yes", "&No"},
                                                 0,
                                                 {"Protect globals?\nYes runs forever"},
                                                 true,
                                                 {Step::ClickFirst},
                                                 rt::BUTTON::Yes},
                                         BoxCase{"AllEightInOrder",
                                                 "all",
                                                 "c",
                                                 "",
                                                 255,
                                                 0,
                                                 kAll,
                                                 0,
                                                 {"all"},
                                                 false,
                                                 {Step::ClickLast},
                                                 rt::BUTTON::Help},
                                         BoxCase{"OrderIsFixedNotBySum",
                                                 "x",
                                                 "c",
                                                 "",
                                                 64 | 16 | 1,
                                                 0,
                                                 {"OK", "&Retry", "Cancel"},
                                                 0,
                                                 {"x"},
                                                 false,
                                                 {Step::ClickLast},
                                                 rt::BUTTON::Cancel},
                                         BoxCase{"DefaultAmongShown",
                                                 "x",
                                                 "c",
                                                 "",
                                                 6,
                                                 rt::BUTTON::No,
                                                 {"&Yes", "&No"},
                                                 1,
                                                 {"x"},
                                                 false,
                                                 {Step::Enter},
                                                 rt::BUTTON::No},
                                         BoxCase{"DefaultNotShownFallsBackToFirst",
                                                 "x",
                                                 "c",
                                                 "",
                                                 6,
                                                 rt::BUTTON::Cancel,
                                                 {"&Yes", "&No"},
                                                 0,
                                                 {"x"},
                                                 false,
                                                 {Step::Enter},
                                                 rt::BUTTON::Yes},
                                         BoxCase{"DefaultNotAButtonCode",
                                                 "x",
                                                 "c",
                                                 "",
                                                 24,
                                                 3,
                                                 {"&Abort", "&Retry"},
                                                 0,
                                                 {"x"},
                                                 false,
                                                 {Step::Enter},
                                                 rt::BUTTON::Abort},
                                         BoxCase{"EscapeWithCancel",
                                                 "x",
                                                 "c",
                                                 "",
                                                 65,
                                                 0,
                                                 {"OK", "Cancel"},
                                                 0,
                                                 {"x"},
                                                 false,
                                                 {Step::Escape},
                                                 rt::BUTTON::Cancel},
                                         BoxCase{"CloseBoxWithCancel",
                                                 "x",
                                                 "c",
                                                 "",
                                                 66,
                                                 0,
                                                 {"&Yes", "Cancel"},
                                                 0,
                                                 {"x"},
                                                 false,
                                                 {Step::CloseBox},
                                                 rt::BUTTON::Cancel},
                                         BoxCase{"EscapeAndCloseIgnoredWithoutCancel",
                                                 "x",
                                                 "c",
                                                 "",
                                                 6,
                                                 0,
                                                 {"&Yes", "&No"},
                                                 0,
                                                 {"x"},
                                                 false,
                                                 {Step::Escape, Step::CloseBox, Step::ClickLast},
                                                 rt::BUTTON::No},
                                         BoxCase{"AcceleratorPressesButton",
                                                 "x",
                                                 "c",
                                                 "",
                                                 6,
                                                 0,
                                                 {"&Yes", "&No"},
                                                 0,
                                                 {"x"},
                                                 false,
                                                 {Step::TypeN},
                                                 rt::BUTTON::No},
                                         BoxCase{"LineBreaksAndAmpersand",
                                                 "a|b||c & d",
                                                 "c",
                                                 "",
                                                 1,
                                                 0,
                                                 {"OK"},
                                                 0,
                                                 {"a\nb\n\nc & d"},
                                                 false,
                                                 {Step::ClickFirst},
                                                 rt::BUTTON::Ok},
                                         BoxCase{"EmptyTextAndCaption",
                                                 "",
                                                 "",
                                                 "",
                                                 1,
                                                 0,
                                                 {"OK"},
                                                 0,
                                                 {""},
                                                 false,
                                                 {Step::ClickFirst},
                                                 rt::BUTTON::Ok},
                                         BoxCase{"HandIcon",
                                                 "x",
                                                 "c",
                                                 rt::ICON::Hand,
                                                 1,
                                                 0,
                                                 {"OK"},
                                                 0,
                                                 {"x"},
                                                 true,
                                                 {Step::ClickFirst},
                                                 rt::BUTTON::Ok},
                                         BoxCase{"IconTooShort",
                                                 "x",
                                                 "c",
                                                 kNoIconShortString,
                                                 1,
                                                 0,
                                                 {"OK"},
                                                 0,
                                                 {"x"},
                                                 false,
                                                 {Step::ClickFirst},
                                                 rt::BUTTON::Ok},
                                         BoxCase{"IconWrongPrefix",
                                                 "x",
                                                 "c",
                                                 kWrongPrefix,
                                                 1,
                                                 0,
                                                 {"OK"},
                                                 0,
                                                 {"x"},
                                                 false,
                                                 {Step::ClickFirst},
                                                 rt::BUTTON::Ok},
                                         BoxCase{"IconUnknownId",
                                                 "x",
                                                 "c",
                                                 kUnknownId,
                                                 1,
                                                 0,
                                                 {"OK"},
                                                 0,
                                                 {"x"},
                                                 false,
                                                 {Step::ClickFirst},
                                                 rt::BUTTON::Ok},
                                         BoxCase{"IconTooLong",
                                                 "x",
                                                 "c",
                                                 kTooLong,
                                                 1,
                                                 0,
                                                 {"OK"},
                                                 0,
                                                 {"x"},
                                                 false,
                                                 {Step::ClickFirst},
                                                 rt::BUTTON::Ok}),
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
  BoxView view;
  RECT text_rect{};
  const long long result = WithBox([&] { return rt::Message(text, "Long"); },
                                   [&](HWND box) {
                                     ASSERT_NE(box, nullptr);
                                     view = ReadBox(box);
                                     HWND label = FindWindowExA(box, nullptr, "Static", nullptr);
                                     GetWindowRect(label, &text_rect);
                                     PostMessageA(view.button_handles.front(), BM_CLICK, 0, 0);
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
  BoxView view;
  WithBox([&] { return rt::Message("centre", "Centre"); },
          [&](HWND box) {
            ASSERT_NE(box, nullptr);
            view = ReadBox(box);
            PostMessageA(view.button_handles.front(), BM_CLICK, 0, 0);
          });
  const RECT work = WorkArea();
  EXPECT_EQ(view.owner, nullptr);
  EXPECT_NEAR((view.rect.left + view.rect.right) / 2, (work.left + work.right) / 2, 2);
  EXPECT_NEAR((view.rect.top + view.rect.bottom) / 2, (work.top + work.bottom) / 2, 2);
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
  BoxView view;
  WithBox([&] { return rt::Message("x", "Focus", {}, 6, rt::BUTTON::No); },
          [&](HWND box) {
            ASSERT_NE(box, nullptr);
            view = ReadBox(box);
            focus = FocusWithin(box);
            PostMessageA(view.button_handles.front(), BM_CLICK, 0, 0);
          });
  ASSERT_EQ(view.button_handles.size(), 2u);
  EXPECT_EQ(focus, view.button_handles[1]);
}

}  // namespace
