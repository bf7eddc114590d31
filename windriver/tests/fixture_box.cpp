// A plain system message box for the automation library's own tests; exits with the code of
// the button that ended it. "plain" as the argument: no caption, no icon, one OK.
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
  if (std::strcmp(command_line, "plain") == 0) {
    return MessageBoxA(nullptr, "Just text", "", MB_OK);
  }
  return MessageBoxA(nullptr, "First line\nSecond line", "Fixture Box",
                     MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
}
