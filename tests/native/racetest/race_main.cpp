// Runs racetest's two workers natively, unprotected, on two threads, and says which of them
// found a wrong sum first: racetest without its boxes.
#include <cstdio>
#include <thread>

#include "globals.h"
#include "workers.h"

int main() {
  racetest::ProtectFlag.store(0, std::memory_order_relaxed);
  std::thread thread10(racetest::Thread10, nullptr);
  std::thread thread20(racetest::Thread20, nullptr);
  thread10.join();
  thread20.join();
  std::printf("Thread%d messed up first\n",
              static_cast<int>(racetest::DoneFlag.load(std::memory_order_relaxed)));
  return 0;
}
