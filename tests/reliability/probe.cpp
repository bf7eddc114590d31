/*
 * Starts a program found beside the test exe and observes it from outside through Win32 calls. The
 * pid of a started Program feeds the window search and the thread readings, and its process handle
 * feeds the waits and the processor time. Windows are found by enumeration, and their texts and
 * replies are then fetched by messages with a time limit, so a hung program can't block the test
 * for good. Apart from Program's members no state is kept between calls: each reading is a fresh
 * snapshot, and callers compare two of them.
 */
#include "probe.h"

#include <tlhelp32.h>

#include <utility>

namespace probe {

namespace {

// The result keeps its trailing slash so that a file name can be appended directly: "C:\t\run.exe"
// gives "C:\t\". A path without a slash gives an empty string.
std::string OwnFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  const auto slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// FILETIME holds two 32-bit halves. The high one is widened before the shift, or its bits would be
// lost: high 1 and low 5 give 4294967301.
std::uint64_t Ticks(const FILETIME& time) {
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

}  // namespace

Program::Program(const std::string& exe_name) {
  // No application name is passed to CreateProcessA, so the program is taken from this command
  // line; the quotes keep a folder with spaces in one piece.
  std::string command = "\"" + OwnFolder() + exe_name + "\"";
  // Under a loaded Wine a start now and then fails at once; a second try is no new program.
  for (int attempt = 0; attempt < 3 && !process_; ++attempt) {
    if (attempt > 0) Sleep(200);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &info)) {
      // The thread handle is not needed and would otherwise leak; the process handle passes to
      // process_, which also ends the loop.
      CloseHandle(info.hThread);
      process_.reset(info.hProcess);
      pid_ = info.dwProcessId;
    } else {
      // A later successful try does not clear this, so the error means something only while
      // started() is false.
      start_error_ = GetLastError();
    }
  }
}

Program::~Program() {
  if (Running()) {
    // Termination is asynchronous, hence the wait of up to five seconds for the process to be
    // really gone.
    Terminate();
    WaitForSingleObject(process_.get(), 5000);
  }
}

bool Program::Running() const {
  return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

DWORD Program::WaitForExit(DWORD timeout_ms) const {
  // A failed wait, as on a program that did not start, also gives STILL_ACTIVE.
  if (WaitForSingleObject(process_.get(), timeout_ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_.get(), &code);
  return code;
}

void Program::Terminate() const { TerminateProcess(process_.get(), 99); }

namespace {

struct WindowSearch {
  DWORD pid;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectVisibleWindow(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // EnumWindows passes the top-level windows of every process, so the owner has to be compared.
  // Returning TRUE keeps the enumeration going.
  if (owner == search.pid && IsWindowVisible(window)) search.found.push_back(window);
  return TRUE;
}

}  // namespace

std::vector<HWND> VisibleTopLevelWindows(DWORD pid) {
  WindowSearch search{pid, {}};
  EnumWindows(&CollectVisibleWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForWindow(DWORD pid, const std::string& caption, DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  // Looks at least once, even with a time-out of 0. The deadline is checked between scans, so slow
  // replies to Text can carry the call past it.
  do {
    for (HWND window : VisibleTopLevelWindows(pid)) {
      if (Text(window) == caption) return window;
    }
    Sleep(20);
  } while (GetTickCount64() < deadline);
  return nullptr;
}

std::string Text(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) {
    return {};
  }
  // The extra character is for the NUL that WM_GETTEXT writes; the count it returns leaves the NUL
  // out. "Yes" needs a buffer of 4 and is cut back to 3.
  std::string text(length + 1, '\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 2000, &copied);
  text.resize(copied);
  return text;
}

namespace {

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  const int length = GetClassNameA(window, name, sizeof name);
  return std::string(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace

std::string BoxText(HWND box) {
  std::string text;
  for (HWND child : Children(box)) {
    if (ClassOf(child) != "Static") continue;
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(child, GWL_STYLE));
    // The type is a number in the low style bits, not a flag, so it is masked out and compared
    // whole.
    if ((style & SS_TYPEMASK) == SS_ICON) continue;
    text += Text(child);
  }
  return text;
}

HWND FindButton(HWND parent, const std::string& label) {
  for (HWND child : Children(parent)) {
    // The label is compared as stored, with its mnemonic mark: "&Yes" matches where "Yes" would
    // not.
    if (ClassOf(child) == "Button" && Text(child) == label) return child;
  }
  return nullptr;
}

bool Press(HWND parent, const std::string& label) {
  HWND button = FindButton(parent, label);
  // True says that the click was queued, not that the button has handled it.
  return button != nullptr && PostMessageA(button, BM_CLICK, 0, 0) != 0;
}

bool Responds(HWND window, UINT timeout_ms) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeout_ms, &result) != 0;
}

DWORD OwnHandleCount() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0) return count;
  // Where the system does not count (Wine answers 0), count the handle values that are valid.
  // Handle values are multiples of 4 and handed out from the lowest free one.
  count = 0;
  // Tries the 16383 values from 4 to 0xFFFC; a call that succeeds means an open handle.
  for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

std::size_t ThreadCount(DWORD pid) {
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  // A failed snapshot is INVALID_HANDLE_VALUE, not null; UniqueHandle tests false for both.
  if (!snapshot) return 0;
  std::size_t count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more;
       more = Thread32Next(snapshot.get(), &entry)) {
    // The snapshot covers the threads of the whole system, whatever pid it was given.
    if (entry.th32OwnerProcessID == pid) ++count;
  }
  return count;
}

std::uint64_t ProcessCpuTime(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return Ticks(kernel) + Ticks(user);
}

std::vector<ThreadTime> ThreadCpuTimes(DWORD pid) {
  std::vector<ThreadTime> times;
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot) return times;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more;
       more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID != pid) continue;
    UniqueHandle thread(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
    // A thread may end between the snapshot and this open; it is left out and the others are still
    // read.
    if (!thread) continue;
    FILETIME created, exited, kernel, user;
    if (GetThreadTimes(thread.get(), &created, &exited, &kernel, &user)) {
      times.push_back({entry.th32ThreadID, Ticks(kernel) + Ticks(user)});
    }
  }
  return times;
}

bool Append(HANDLE file, DWORD count) {
  static const char kBytes[64] = "0123456789abcdef0123456789abcdef0123456789abcdef012345678";
  DWORD written = 0;
  // One call writes at most 64 bytes, the size of kBytes. A count of 0 returns false, since
  // nothing is written.
  return WriteFile(file, kBytes, count < sizeof kBytes ? count : sizeof kBytes, &written,
                   nullptr) != 0 &&
         written > 0;
}

UniqueHandle OpenForAppend(const std::string& path) {
  // Append access without general write access puts each write at the file's current end. The
  // share flags let others read, write, rename or delete the file meanwhile.
  return UniqueHandle(CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace probe
