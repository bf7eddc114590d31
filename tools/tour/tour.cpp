#include "tour.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

Tour::Tour(std::string name, std::string program, std::string screens_folder, std::string exe,
           std::vector<std::string> details)
    : name_(std::move(name)),
      program_(std::move(program)),
      screens_folder_(std::move(screens_folder)),
      exe_(std::move(exe)),
      details_(std::move(details)) {
  while (!screens_folder_.empty() &&
         (screens_folder_.back() == '/' || screens_folder_.back() == '\\')) {
    screens_folder_.pop_back();
  }
}

windriver::Process Tour::Launch(const std::string& arguments) const {
  const std::string exe = exe_.empty() ? program_ + ".exe" : exe_;
  std::printf("%s: started %s%s%s\n", name_.c_str(), exe.c_str(), arguments.empty() ? "" : " ",
              arguments.c_str());
  return windriver::Process::Launch(exe, arguments);
}

windriver::WindowView Tour::Meet(const windriver::Process& process, const std::string& shot,
                                 windriver::WindowMatch match) {
  match.except.insert(match.except.end(), met_.begin(), met_.end());
  const HWND hwnd = process.WaitForWindow(match);
  met_.push_back(hwnd);
  Shoot(hwnd, shot);
  return windriver::ReadWindow(hwnd);
}

void Tour::Shoot(HWND hwnd, const std::string& shot) {
  const windriver::WindowView view = windriver::ReadWindow(hwnd);
  const std::string path =
      screens_folder_ + "/" + name_ + "-" + std::to_string(++shots_) + "-" + shot + ".png";
  std::printf("%s: window %d\n  %s\n", name_.c_str(), shots_, view.Describe().c_str());
  windriver::SaveWindowPng(hwnd, path);
  std::printf("  saved %s\n", path.c_str());
  std::fflush(stdout);
}

void Tour::Press(const windriver::WindowView& window, const std::string& label, bool closes) {
  windriver::PressButton(window.hwnd, label);
  std::printf("  pressed [%s]\n", label.c_str());
  std::fflush(stdout);
  if (closes && !windriver::WaitForWindowGone(window.hwnd)) {
    throw windriver::Error("the window stayed after [" + label + "] was pressed");
  }
}

void Tour::Expect(bool condition, const std::string& what) const {
  if (!condition) throw windriver::Error("expected " + what);
}

bool Tour::Finish(const windriver::Process& process, DWORD expected_exit_code) {
  const DWORD code = process.ExitCode();
  std::printf("%s: exit code %lu\n", name_.c_str(), static_cast<unsigned long>(code));
  return code == expected_exit_code;
}
