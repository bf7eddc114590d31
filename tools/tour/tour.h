#pragma once
// One program's tour: meets each box or window the program shows, prints what it says, saves
// a screenshot of it and presses a button, then reports the exit code. Any surprise throws
// windriver::Error, which ends the tour as failed.
#include <windows.h>

#include <string>
#include <vector>

#include "windriver/windriver.h"

class Tour {
 public:
  // name: the tour's own name, which prefixes its screenshots; program: the exe it drives;
  // exe: where that exe is, when not in the tour's own folder (an installed copy); details:
  // what the tour is told besides (a folder to give, phrases a box must hold).
  Tour(std::string name, std::string program, std::string screens_folder, std::string exe = {},
       std::vector<std::string> details = {});

  const std::string& name() const { return name_; }
  const std::string& program() const { return program_; }
  const std::vector<std::string>& details() const { return details_; }

  // Starts the exe, by default <program>.exe from the tour's own folder.
  windriver::Process Launch(const std::string& arguments = {}) const;

  // Waits for a window not met before, prints it and saves it as
  // <screens>/<name>-<n>-<shot>.png.
  windriver::WindowView Meet(const windriver::Process& process, const std::string& shot,
                             windriver::WindowMatch match = {});

  // Prints the window and saves it as <screens>/<name>-<n>-<shot>.png.
  void Shoot(HWND hwnd, const std::string& shot);

  // Presses the button and waits until the window has gone, if it is to go.
  void Press(const windriver::WindowView& window, const std::string& label, bool closes = true);

  // Throws with what when the condition does not hold.
  void Expect(bool condition, const std::string& what) const;

  // Waits for the program's end and prints its exit code; true when it is expected.
  bool Finish(const windriver::Process& process, DWORD expected_exit_code = 0);

 private:
  std::string name_;
  std::string program_;
  std::string screens_folder_;
  std::string exe_;
  std::vector<std::string> details_;
  std::vector<HWND> met_;
  int shots_ = 0;
};
