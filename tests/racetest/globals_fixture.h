#pragma once
// The globals as a fresh process has them, with CritSection ready, for one test or one case.
#include <gtest/gtest.h>

#include <windows.h>

#include "globals.h"

class FreshGlobals {
 public:
  FreshGlobals() {
    racetest::ProtectFlag = 0;
    racetest::ValueA = 0;
    racetest::ValueB = 0;
    racetest::ValueSum = 0;
    racetest::DoneFlag = 0;
    InitializeCriticalSection(&racetest::CritSection);
  }
  FreshGlobals(const FreshGlobals&) = delete;
  FreshGlobals& operator=(const FreshGlobals&) = delete;
  ~FreshGlobals() { DeleteCriticalSection(&racetest::CritSection); }
};

class RaceGlobals : public testing::Test {
 private:
  FreshGlobals fresh_;
};
