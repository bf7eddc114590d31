#pragma once
// The uninstaller's command line: an uninstall (the default), its cleanup run, or one of the
// installer's questions.
#include <windows.h>

#include <string>
#include <string_view>

#include "installs.h"
#include "places.h"

namespace uninstall {

enum class Mode {
  kUninstall,
  kCleanup,      // /Cleanup=<handle>: removes the ended uninstaller's own file
  kInstalls,     // /Installs <answer file>: the genuine installs of this product
  kCheckFolder,  // /CheckFolder=<scope> <answer file> <folder>: can an install go there
  kRecord,       // /Record=<scope> <made|wanted|none> <folder>: writes the install record
  kBadRequest,   // one of the installer's questions, asked wrongly
};

struct Request {
  Mode mode = Mode::kUninstall;
  bool silent = false;       // an uninstall's /S
  HANDLE starter = nullptr;  // kCleanup: the uninstaller that started it
  Scope scope = Scope::kMachine;
  std::wstring answer_file;  // kInstalls, kCheckFolder
  std::wstring folder;       // kCheckFolder, kRecord: the rest of the line, as given
  MyDownloads mydownloads = MyDownloads::kNotWanted;  // kRecord
};

// Reads the arguments (the command line after the exe's name). An uninstall reads only "/S"
// (upper case, a word of its own, as NSIS reads it) and ignores every other word, "_?=" and
// "/D=" included, whatever its length. A question's switch must be the first word.
Request ReadCommandLine(std::wstring_view arguments);

// "<exe_path>" /Cleanup=<starter handle in hex>.
std::wstring CleanupCommandLine(std::wstring_view exe_path, HANDLE starter);

}  // namespace uninstall
