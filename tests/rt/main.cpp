#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "failure.h"
#include "rt/threads.h"
#include "rt/window.h"

int main(int argc, char** argv) {
  // A child run that binds a definition the program does not have: the runtime must say
  // so and end the process (see failure_test.cpp).
  if (argc == 2 && std::strcmp(argv[1], "--bind-missing-window") == 0) {
    rt::Window* window = nullptr;
    rt::BindWindow(&window, "NOSUCHWINDOW", "$WINDOW", 0);
    return 0;
  }
  // A child run whose failing call left no error code (GDI calls set none).
  if (argc == 2 && std::strcmp(argv[1], "--fail-without-error") == 0) {
    SetLastError(ERROR_SUCCESS);
    rt::detail::FailCall("GetTextMetricsA");
  }
  // The test runner's thread is the program's first runtime thread, as under rt::Run.
  rt::ThreadNumber();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
