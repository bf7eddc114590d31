#pragma once
// Fault injection for tests: a system function that this exe imports is pointed elsewhere
// while an ImportPatch lives. Everything linked into the exe (the programs' own libraries
// included) calls the replacement, and nothing in the code under test is there for the test.
#include <windows.h>

namespace test {

// Points this exe's import of the function `name` of `module` (kernel32.dll when not given) at
// replacement while it lives; original() is the function the import pointed at before.
class ImportPatch {
 public:
  ImportPatch(const char* name, const void* replacement)
      : ImportPatch("kernel32.dll", name, replacement) {}
  ImportPatch(const char* module, const char* name, const void* replacement);
  ~ImportPatch();
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;

  // False when the exe imports no such function: nothing is patched then.
  bool found() const { return slot_ != nullptr; }
  template <typename Function>
  Function original() const {
    return reinterpret_cast<Function>(original_);
  }

 private:
  using Address = decltype(IMAGE_THUNK_DATA::u1.Function);
  void Write(Address value);

  Address* slot_ = nullptr;
  Address original_ = 0;
};

}  // namespace test
