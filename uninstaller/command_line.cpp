/*
 * Turns the uninstaller's arguments into a Request and writes the command line for the cleanup
 * copy. ReadCommandLine decides by the first word: an unquoted mode switch must then have exactly
 * the form its branch expects, or the result is kBadRequest, while a line starting otherwise goes
 * to ReadUninstall. CleanupCommandLine and HandleNamed are a pair: the hex digits one writes must
 * stay readable to the other.
 */
#include "command_line.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace uninstall {
namespace {

// The words of a line: split at spaces, a word in quotes is one word without them.
struct Word {
  // Points into the line that was split, so that line must outlive the word.
  std::wstring_view text;
  bool quoted = false;
  size_t end = 0;  // where the word ends in the line
};

std::optional<Word> NextWord(std::wstring_view line, size_t from) {
  size_t i = from;
  while (i < line.size() && line[i] == L' ') ++i;
  if (i >= line.size()) return std::nullopt;
  if (line[i] == L'"') {
    const size_t close = line.find(L'"', i + 1);
    const size_t end = close == std::wstring_view::npos ? line.size() : close;
    // In "a b" c the closing quote is at 4, so the text is the three characters from 1 and end is
    // 5. An unclosed quote runs to the end of the line, where min keeps end from passing it.
    return Word{line.substr(i + 1, end - i - 1), true, std::min(end + 1, line.size())};
  }
  const size_t end = std::min(line.find(L' ', i), line.size());
  return Word{line.substr(i, end - i), false, end};
}

std::optional<Scope> ScopeNamed(std::wstring_view name) {
  if (name == L"machine") return Scope::kMachine;
  if (name == L"user") return Scope::kUser;
  return std::nullopt;
}

std::optional<MyDownloads> MyDownloadsNamed(std::wstring_view name) {
  if (name == L"made") return MyDownloads::kMade;
  if (name == L"wanted") return MyDownloads::kWanted;
  if (name == L"none") return MyDownloads::kNotWanted;
  return std::nullopt;
}

std::optional<HANDLE> HandleNamed(std::wstring_view hex) {
  // Two digits per byte, 16 in a 64-bit process, so the multiplication below cannot overflow.
  if (hex.empty() || hex.size() > 2 * sizeof(std::uintptr_t)) return std::nullopt;
  std::uintptr_t value = 0;
  for (const wchar_t c : hex) {
    std::uintptr_t digit = 0;
    if (c >= L'0' && c <= L'9') {
      digit = static_cast<std::uintptr_t>(c - L'0');
    } else if (c >= L'A' && c <= L'F') {
      digit = static_cast<std::uintptr_t>(c - L'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return reinterpret_cast<HANDLE>(value);
}

// The rest of the line after a word and the one space behind it: a folder, as given.
std::wstring_view RestAfter(std::wstring_view line, const Word& word) {
  // Only one space is skipped; further spaces and quotes belong to the folder. In /Record=user
  // made C:\My App the word made ends at 17, so the folder is everything from 18.
  if (word.end + 1 >= line.size() || line[word.end] != L' ') return {};
  return line.substr(word.end + 1);
}

Request ReadUninstall(std::wstring_view line) {
  Request request;
  for (std::optional<Word> word = NextWord(line, 0); word; word = NextWord(line, word->end)) {
    if (!word->quoted && word->text == L"/S") request.silent = true;
    // NSIS takes the rest of the line as the folder after these: what follows is no switch.
    if (!word->quoted && (word->text.starts_with(L"/D=") || word->text.starts_with(L"_?="))) break;
  }
  return request;
}

Request BadRequest() {
  Request request;
  request.mode = Mode::kBadRequest;
  return request;
}

}  // namespace

Request ReadCommandLine(std::wstring_view line) {
  const std::optional<Word> first = NextWord(line, 0);
  // An empty line or a quoted first word never selects a mode. Switches are compared with their
  // case.
  if (!first || first->quoted) return ReadUninstall(line);
  const std::wstring_view word = first->text;
  const size_t equals = word.find(L'=');
  const std::wstring_view name = word.substr(0, equals);
  const std::wstring_view value =
      equals == std::wstring_view::npos ? std::wstring_view() : word.substr(equals + 1);

  Request request;
  if (name == L"/Cleanup") {
    const std::optional<HANDLE> handle = HandleNamed(value);
    // Nothing else on the line: a cleanup run is only ever started as the uninstaller starts it.
    if (!handle || NextWord(line, first->end)) return BadRequest();
    request.mode = Mode::kCleanup;
    request.starter = *handle;
    return request;
  }
  if (name == L"/Installs") {
    const std::optional<Word> answer = NextWord(line, first->end);
    // The answer file may be quoted to hold spaces, but "" is refused, as are /Installs=x and a
    // further word.
    if (!answer || answer->text.empty() || equals != std::wstring_view::npos ||
        NextWord(line, answer->end)) {
      return BadRequest();
    }
    request.mode = Mode::kInstalls;
    request.answer_file = answer->text;
    return request;
  }
  if (name == L"/CheckFolder" || name == L"/Record") {
    const std::optional<Scope> scope = ScopeNamed(value);
    const std::optional<Word> second = NextWord(line, first->end);
    // Without an equals sign value is empty, which names no scope, so the request is bad.
    if (!scope || !second || second->text.empty()) return BadRequest();
    request.scope = *scope;
    request.folder = RestAfter(line, *second);
    if (request.folder.empty()) return BadRequest();
    if (name == L"/CheckFolder") {
      request.mode = Mode::kCheckFolder;
      request.answer_file = second->text;
    } else {
      const std::optional<MyDownloads> mydownloads = MyDownloadsNamed(second->text);
      if (!mydownloads || second->quoted) return BadRequest();
      request.mode = Mode::kRecord;
      request.mydownloads = *mydownloads;
    }
    return request;
  }
  return ReadUninstall(line);
}

std::wstring CleanupCommandLine(std::wstring_view exe_path, HANDLE starter) {
  std::wstring hex;
  // Digits come out lowest first and are put in front: 420 gives 4, then A, then 1, so 1A4. The
  // hex.empty() test makes a null handle 0 rather than no digits, which HandleNamed would refuse.
  for (auto value = reinterpret_cast<std::uintptr_t>(starter); hex.empty() || value != 0;
       value /= 16) {
    hex.insert(hex.begin(), L"0123456789ABCDEF"[value % 16]);
  }
  return L"\"" + std::wstring(exe_path) + L"\" /Cleanup=" + hex;
}

}  // namespace uninstall
