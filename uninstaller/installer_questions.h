#pragma once
// The installer's questions, which it asks this exe (the per-user build, unpacked into its own
// plug-in folder and run with the installer's rights) so that every decision about what is
// ours is made here: the answers come back in an INI file the installer names.
#include "command_line.h"

namespace uninstall {

inline constexpr int kAnswered = 0;
inline constexpr int kCannotAnswer = 1;
inline constexpr int kAskedWrongly = 2;

// Answers request (mode kInstalls, kCheckFolder, kRecord or kBadRequest): 0 when answered, 1
// when it could not be, 2 for a question asked wrongly.
//   /Installs <answer file>
//     [Installs] Machine=<folder> User=<folder>: the genuine installs of this product, or empty
//   /CheckFolder=<scope> <answer file> <folder>
//     [Folder] Usable=1|0 Why=<what is wrong> Folder=<normal form>
//              Foreign=<names of files there that are not this install's, comma-separated>
//   /Record=<scope> <made|wanted|none> <folder>
//     writes the install record of the files now in folder into the kept folder
int AnswerInstaller(const Request& request);

}  // namespace uninstall
