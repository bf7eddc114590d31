#pragma once
// A test window bound to the test program's definition, opened on the calling thread and
// released at the end of the test.
#include <windows.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "rt/events.h"
#include "rt/window.h"

class OpenWindow {
 public:
  OpenWindow() {
    rt::BindWindow(&window_, "TESTWINDOW", "$WINDOW", 0);
    rt::Open(window_);
  }
  OpenWindow(const OpenWindow&) = delete;
  OpenWindow& operator=(const OpenWindow&) = delete;
  ~OpenWindow() { rt::ReleaseWindow(&window_); }

  rt::Window* get() const { return window_; }
  HWND hwnd() const {
    rt::SetTarget(window_, 0);
    auto* const handle = reinterpret_cast<HWND>(rt::GetProperty(rt::PROP::Handle));
    rt::SetTarget(nullptr, 0);
    return handle;
  }

 private:
  rt::Window* window_ = nullptr;
};

using Seen = std::vector<std::pair<rt::LONG, rt::LONG>>;  // event, control

// Runs the loop of the calling thread; on_event may act on each event before the pass ends.
template <typename OnEvent>
Seen RunLoop(OnEvent on_event) {
  Seen seen;
  rt::LoopStart();
  do {
    seen.emplace_back(rt::Event(), rt::Control());
    on_event(rt::Event(), rt::Control(), seen.size());
  } while (rt::EndPass(0) == 0);
  return seen;
}
