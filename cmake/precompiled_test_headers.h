// The same for test code: the shipped code's headers, and GoogleTest's and those the tests use.
#pragma once
#include "precompiled_headers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <thread>
