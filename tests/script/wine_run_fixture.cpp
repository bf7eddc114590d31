// A console program for the Wine wrapper's tests (tests/script/wine_run_test.sh):
//   wine_run_fixture start-lines FILE   appends a line to FILE, prints the two lines Wine prints
//                                       when it cannot start a program, and returns 1
//   wine_run_fixture hang [ARGS...]     waits for ever
//   wine_run_fixture exit CODE [ARGS...] returns CODE
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "start-lines") == 0) {
    std::FILE* const file = std::fopen(argv[2], "a");
    if (file == nullptr) {
      std::perror(argv[2]);
      return 2;
    }
    std::fputs("ran\n", file);
    std::fclose(file);
    std::fputs(
        "Application could not be started, or no application associated with the "
        "specified file.\nShellExecuteEx failed: File not found.\n",
        stdout);
    return 1;
  }
  if (argc >= 2 && std::strcmp(argv[1], "hang") == 0) {
    Sleep(INFINITE);
  }
  if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) {
    char* end = nullptr;
    const long code = std::strtol(argv[2], &end, 10);
    if (*end == '\0' && code >= 0 && code <= 255) return static_cast<int>(code);
  }
  std::fputs("usage: wine_run_fixture start-lines FILE | hang [ARGS...] | exit CODE [ARGS...]\n",
             stderr);
  return 2;
}
