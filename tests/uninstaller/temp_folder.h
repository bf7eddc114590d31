/*
 * Gives each TestFolder object a directory of its own, named from the process id and a counter, so
 * that parallel test processes and several objects in one test stay apart. The constructor makes
 * it, operator/ and Write put files below it, and the destructor deletes the whole tree.
 */
#pragma once
// A folder of a test's own in TEMP, removed with what it holds when the test ends.
#include <windows.h>

#include <string>

class TestFolder {
 public:
  TestFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring base(temp, length);
    while (!base.empty() && base.back() == L'\\') base.pop_back();
    // CreateDirectoryW fails on a name already taken, so a folder left by an earlier process of
    // the same id is passed over: with -0 there, -1 is tried next.
    for (unsigned n = 0; path_.empty(); ++n) {
      std::wstring path = base + L"\\uninstaller-test-" + std::to_wstring(GetCurrentProcessId()) +
                          L"-" + std::to_wstring(n);
      if (CreateDirectoryW(path.c_str(), nullptr)) path_ = path;
    }
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  ~TestFolder() { RemoveTree(path_); }

  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

  // Writes a file of this content (bytes as given), making its folder.
  static void Write(const std::wstring& path, const std::string& content) {
    // Makes the last folder only, as CreateDirectoryW creates no parents; its failure when the
    // folder exists already is expected.
    CreateDirectoryW(path.substr(0, path.find_last_of(L'\\')).c_str(), nullptr);
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
  }

 private:
  static void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring child = path + L"\\" + name;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          RemoveTree(child);
        } else {
          // DeleteFileW refuses a read-only file, so the attributes are reset first.
          SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(child.c_str());
        }
      } while (FindNextFileW(find, &found));
      // Closed before the removal below, since an open search can keep the folder from going away.
      FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
  }

  std::wstring path_;
};
