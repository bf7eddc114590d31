#include <gtest/gtest.h>

#include "rt/threads.h"

int main(int argc, char** argv) {
  // The test runner's thread is the program's first runtime thread, as under rt::Run.
  rt::ThreadNumber();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
