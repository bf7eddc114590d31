#pragma once
// How the automation code reports a failure: an exception whose text says what was awaited or
// attempted and what was seen instead. GoogleTest prints it as the test's failure.
#include <windows.h>

#include <stdexcept>
#include <string>

namespace windriver {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws Error naming the call that failed and GetLastError's text.
[[noreturn]] void FailCall(const std::string& what);

}  // namespace windriver
