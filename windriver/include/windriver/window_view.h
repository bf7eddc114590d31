#pragma once
// What automation or a screen reader can read of a top-level window and its controls.
#include <windows.h>

#include <string>
#include <vector>

namespace windriver {

struct ControlView {
  HWND hwnd = nullptr;
  std::string class_name;
  std::string text;        // WM_GETTEXT
  std::wstring wide_text;  // WM_GETTEXT through the wide entry: the text as the control holds it
  RECT rect{};             // on the screen
  LONG style = 0;
  int id = 0;
  bool visible = false;
};

struct ButtonView {
  HWND hwnd = nullptr;
  std::string text;   // as WM_GETTEXT gives it, '&' mnemonic marks included
  std::string label;  // the text without its '&' mnemonic marks
  int id = 0;
  bool is_default = false;  // BS_DEFPUSHBUTTON
  RECT rect{};              // on the screen
};

struct WindowView {
  HWND hwnd = nullptr;
  HWND owner = nullptr;
  std::string class_name;
  std::string caption;
  std::wstring wide_caption;          // the caption as the window holds it
  RECT rect{};                        // on the screen, frame included
  RECT client{};                      // the client area, on the screen
  std::vector<ControlView> controls;  // direct children, in z (tab) order
  std::vector<std::string> texts;     // the text Statics' texts, icons left out
  bool has_icon = false;              // a Static with SS_ICON holding an icon
  std::vector<ButtonView> buttons;    // push buttons, left to right as the user sees them
  int default_id = 0;                 // a dialog's DM_GETDEFID; 0 for other windows

  // The text Statics joined with line breaks: a box's message.
  std::string Text() const;
  // The text Statics themselves, as texts has their texts.
  std::vector<ControlView> TextControls() const;
  std::vector<std::string> ButtonLabels() const;
  // The label of the default button; empty when none is marked default.
  std::string DefaultButton() const;
  // Caption, texts, icon and buttons on a few lines, for failure messages and the tour.
  std::string Describe() const;
};

std::string ClassNameOf(HWND hwnd);
// WM_GETTEXT through a send with a time-out, so a hung window cannot hang the caller.
std::string TextOf(HWND hwnd);
std::wstring WideTextOf(HWND hwnd);
std::string WithoutMnemonics(const std::string& label);

// Reads the window's caption and its direct child controls.
WindowView ReadWindow(HWND hwnd);

// A C-style quoted rendering of text: line breaks as \n, so failure messages stay on a line.
std::string Quoted(const std::string& text);

}  // namespace windriver
