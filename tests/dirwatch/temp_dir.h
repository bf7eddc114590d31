#pragma once
// A fresh directory under the system's temporary path, removed with everything in it.
#include <string>

namespace test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// Appends a few bytes to the file (made when missing): a change of its size.
void AppendTo(const std::string& file);

}  // namespace test
