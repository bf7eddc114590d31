// Uninstall.exe, in the install folder and in the kept folder: the uninstaller of one build's
// product for one scope, built twice from these sources. The all-users build asks for
// elevation in its manifest and acts only on the install for all users; the per-user build runs
// with the user's own rights and acts only on the user's install, and also answers the
// installer's questions. Started with /Cleanup= it removes an ended uninstaller's own file.
#include <windows.h>

#include "cleanup.h"
#include "command_line.h"
#include "installer_questions.h"
#include "places.h"
#include "uninstall.h"
#include "win32/dll_search.h"

namespace {

#if RT_UNINSTALL_FOR_ALL_USERS
constexpr uninstall::Scope kScope = uninstall::Scope::kMachine;
#else
constexpr uninstall::Scope kScope = uninstall::Scope::kUser;
#endif

}  // namespace

// NOLINTNEXTLINE(readability-non-const-parameter): the system's signature
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int) {
  // Before anything else: this exe may run from a folder a user can write to.
  win32::RestrictDllSearch();
  const uninstall::Request request = uninstall::ReadCommandLine(arguments);
  switch (request.mode) {
    case uninstall::Mode::kUninstall:
      return uninstall::Uninstall(request, kScope);
    case uninstall::Mode::kCleanup:
      return uninstall::RunCleanup(request.starter, kScope);
    default:
      // The installer asks only the per-user build: for the other one a question is asked
      // wrongly, and so is a cleanup run with anything but a handle.
      if (kScope == uninstall::Scope::kUser) return uninstall::AnswerInstaller(request);
      return uninstall::kAskedWrongly;
  }
}
