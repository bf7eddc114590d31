#include <gtest/gtest.h>

#include "rt/threads.h"

int main(int argc, char** argv) {
  // The test runner's thread is the runtime's first thread, as in a program.
  rt::ThreadNumber();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
