// Program start and stop through rt::Run.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "file_changed_event.h"
#include "rt/program.h"
#include "rt/threads.h"
#include "window_fixture.h"

namespace {

std::string trace;
rt::Window* left_open = nullptr;
HWND left_open_hwnd = nullptr;

void ModuleA(rt::LONG flag) {
  trace += flag == 0 ? "A0 " : "A1 ";
  if (flag == 0) rt::InitOnce();
}

void ModuleB(rt::LONG flag) {
  trace += flag == 0 ? "B0 " : "B1 ";
  if (flag == 0) {
    rt::InitOnce();  // twice: nothing more happens
    rt::BindWindow(&left_open, "TESTWINDOW", "$WINDOW", 0);
  } else {
    // The close-down already destroyed the window the main body left open.
    trace += IsWindow(left_open_hwnd) ? "open " : "closed ";
    rt::ReleaseWindow(&left_open);
  }
}

void MainBody() {
  rt::ProgramEntry();
  trace += "main" + std::to_string(rt::ThreadNumber()) + " ";
  rt::Open(left_open);
  rt::SetTarget(nullptr, 0);
  left_open_hwnd = reinterpret_cast<HWND>(rt::GetProperty(rt::PROP::Handle));
  rt::Post(dirwatch::FileChangedEvent);  // never read: dropped at close-down
}

TEST(Program, RunsModulesMainBodyAndCloseDownInOrder) {
  ASSERT_TRUE(rt::CompatibilityCheck());
  const rt::ModuleRoutine modules[] = {ModuleA, ModuleB};
  trace.clear();
  EXPECT_EQ(rt::Run(modules, MainBody), 0);
  EXPECT_EQ(trace, "A0 B0 main1 B1 closed A1 ");
  EXPECT_EQ(left_open, nullptr);
  EXPECT_NE(left_open_hwnd, nullptr);

  // Nothing of that run is left for a later loop of this thread.
  OpenWindow window;
  const Seen seen = RunLoop([](rt::LONG event, rt::LONG, std::size_t) {
    if (event == rt::EVENT::OpenWindow) rt::Post(rt::EVENT::CloseWindow);
  });
  const Seen expected{{rt::EVENT::OpenWindow, 0}, {rt::EVENT::CloseWindow, 0}};
  EXPECT_EQ(seen, expected);
}

TEST(Program, NoModulesAndNoMainBody) { EXPECT_EQ(rt::Run({}, nullptr), 0); }

}  // namespace
