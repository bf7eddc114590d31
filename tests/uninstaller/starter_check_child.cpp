// The cleanup's check of its starter, in a process of its own whose parent the test chooses:
//   starter_check_child check <handle>   checks the inherited handle as the cleanup does; the
//                                        exit code is the result (uninstall::StarterCheck)
//   starter_check_child start <exe>      starts "<exe> check <handle of this process>", the
//                                        handle inherited, and exits with its exit code
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cwchar>
#include <string>

#include "cleanup.h"
#include "file_hash.h"
#include "win32/exe_folder.h"
#include "win32/unique_handle.h"

namespace {

constexpr int kUsage = 100;

int Check(const wchar_t* hex) {
  auto* const handle =
      reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(hex, nullptr, 16)));
  const std::wstring own_hash = uninstall::HashOfFile(win32::ExePath());
  return static_cast<int>(uninstall::CheckStarter(handle, own_hash).check);
}

int Start(const wchar_t* exe) {
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &own,
                       SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
    return kUsage;
  }
  const win32::UniqueKernelHandle starter(own);
  wchar_t hex[32] = {};
  std::swprintf(hex, 32, L"%llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(own)));
  std::wstring command_line = L"\"" + std::wstring(exe) + L"\" check " + hex;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(exe, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &started)) {
    return kUsage;
  }
  const win32::UniqueKernelHandle process(started.hProcess);
  const win32::UniqueKernelHandle thread(started.hThread);
  DWORD code = kUsage;
  WaitForSingleObject(process.get(), INFINITE);
  GetExitCodeProcess(process.get(), &code);
  return static_cast<int>(code);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 3) return kUsage;
  const std::wstring mode = arguments[1];
  if (mode == L"check") return Check(arguments[2]);
  if (mode == L"start") return Start(arguments[2]);
  return kUsage;
}
