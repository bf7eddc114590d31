#include "command_line.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace uninstall {
namespace {

constexpr std::wstring_view kCleanupSwitch = L"/Cleanup=";

// The uninstaller's own reading of its switches: words split at spaces, a word may be in
// quotes; "/S" alone makes it silent, and " /D=" ends the switches and takes the rest of the
// line.
struct Switches {
  bool silent = false;
  size_t end = std::wstring_view::npos;  // where " /D=" begins
};

Switches ReadSwitches(std::wstring_view line) {
  Switches switches;
  const auto end_of_word = [&](size_t i) { return i >= line.size() || line[i] == L' '; };
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == L' ') ++i;
    wchar_t seek = L' ';
    if (i < line.size() && line[i] == L'"') {
      ++i;
      seek = L'"';
    }
    if (i < line.size() && line[i] == L'/') {
      ++i;
      if (i < line.size() && line[i] == L'S' && end_of_word(i + 1)) switches.silent = true;
      if (i >= 2 && line.substr(i - 2, 4) == L" /D=") {
        switches.end = i - 2;
        break;
      }
    }
    i = line.find(seek, i);
    if (i == std::wstring_view::npos) break;
    if (line[i] == L'"') ++i;
  }
  return switches;
}

std::wstring_view Trimmed(std::wstring_view text) {
  const size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring_view::npos) return {};
  return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

}  // namespace

std::wstring CoreArguments(std::wstring_view arguments) {
  // A space in front, as the uninstaller sees its arguments after its own name.
  std::wstring line = L" " + std::wstring(arguments);
  const size_t switches_end = ReadSwitches(line).end;
  if (switches_end != std::wstring::npos) line.resize(switches_end);
  // No folder has a "?" in its name, so the first " _?=" is where a given folder begins.
  const size_t folder = line.find(L" _?=");
  if (folder != std::wstring::npos) line.resize(folder);
  return std::wstring(Trimmed(line));
}

bool IsSilent(std::wstring_view arguments) {
  return ReadSwitches(L" " + std::wstring(arguments)).silent;
}

std::wstring CoreCommandLine(std::wstring_view core_path, std::wstring_view arguments,
                             std::wstring_view folder) {
  std::wstring line = L"\"" + std::wstring(core_path) + L"\" ";
  if (!arguments.empty()) line += std::wstring(arguments) + L" ";
  return line + L"/Starter _?=" + std::wstring(folder);
}

std::wstring CleanupCommandLine(std::wstring_view exe_path, const Cleanup& cleanup) {
  std::wstring handle;
  for (auto value = reinterpret_cast<std::uintptr_t>(cleanup.starter); handle.empty() || value != 0;
       value /= 16) {
    handle.insert(handle.begin(), L"0123456789ABCDEF"[value % 16]);
  }
  return L"\"" + std::wstring(exe_path) + L"\" " + std::wstring(kCleanupSwitch) + handle + L" " +
         cleanup.folder;
}

std::optional<Cleanup> ParseCleanup(std::wstring_view arguments) {
  if (!arguments.starts_with(kCleanupSwitch)) return std::nullopt;
  arguments.remove_prefix(kCleanupSwitch.size());
  std::uintptr_t handle = 0;
  size_t i = 0;
  for (; i < arguments.size() && arguments[i] != L' '; ++i) {
    const wchar_t c = arguments[i];
    int digit = 0;
    if (c >= L'0' && c <= L'9') {
      digit = c - L'0';
    } else if (c >= L'A' && c <= L'F') {
      digit = c - L'A' + 10;
    } else {
      return std::nullopt;
    }
    if (i >= 2 * sizeof handle) return std::nullopt;
    handle = handle * 16 + static_cast<std::uintptr_t>(digit);
  }
  if (i == 0 || i + 1 >= arguments.size()) return std::nullopt;
  return Cleanup{reinterpret_cast<HANDLE>(handle), std::wstring(arguments.substr(i + 1))};
}

}  // namespace uninstall
