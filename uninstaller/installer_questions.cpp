/*
 * Answers the installer's questions by combining the checks of folders, installs and records.
 * AnswerInstaller picks the function for the mode; two of them write an answer file, the third
 * writes the install record itself. An unusable folder is still an answered question in
 * CheckFolder, with the reason in the file, but a failure in WriteInstallRecord.
 */
#include "installer_questions.h"

#include <optional>
#include <string>
#include <vector>

#include "file_hash.h"
#include "folders.h"
#include "ini_file.h"
#include "install_record.h"
#include "installs.h"
#include "paths.h"
#include "product.h"

namespace uninstall {
namespace {

std::wstring FolderOfInstall(Scope scope) {
  const std::optional<Install> install = FindInstall(OwnProduct(), scope);
  return install ? install->folder : std::wstring();
}

int Installs(const Request& request) {
  IniText answer;
  answer.Section(L"Installs");
  answer.Value(L"Machine", FolderOfInstall(Scope::kMachine));
  answer.Value(L"User", FolderOfInstall(Scope::kUser));
  return answer.WriteTo(request.answer_file) ? kAnswered : kCannotAnswer;
}

int CheckFolder(const Request& request) {
  const FolderCheck check = CheckInstallFolder(request.folder);
  std::wstring foreign;
  if (check.problem == FolderProblem::kNone) {
    const std::optional<Install> install = FindInstall(OwnProduct(), request.scope);
    // Without a genuine install for this scope the pointer is null, and each shipped name found in
    // the folder is foreign.
    for (const std::wstring& name : ForeignFiles(check.folder, install ? &*install : nullptr)) {
      foreign += (foreign.empty() ? L"" : L", ") + name;
    }
  }
  IniText answer;
  answer.Section(L"Folder");
  answer.Value(L"Usable", check.problem == FolderProblem::kNone ? L"1" : L"0");
  answer.Value(L"Why", ProblemText(check.problem));
  answer.Value(L"Folder", check.folder);
  answer.Value(L"Foreign", foreign);
  return answer.WriteTo(request.answer_file) ? kAnswered : kCannotAnswer;
}

int WriteInstallRecord(const Request& request) {
  const FolderCheck check = CheckInstallFolder(request.folder);
  const std::wstring kept = KeptFolder(OwnProduct(), request.scope);
  // An empty kept folder would turn the record's path into "\install.ini", at the root of the
  // current drive.
  if (check.problem != FolderProblem::kNone || kept.empty()) return kCannotAnswer;
  Record record;
  record.folder = check.folder;
  // Before the new record replaces an upgrade's old one, which may count.
  record.made_mydownloads = CountsAsMade(request.mydownloads);
  for (const wchar_t* name : kShippedFiles) {
    const std::wstring path = check.folder + L"\\" + name;
    if (!Exists(path)) continue;
    std::wstring hash = HashOfFile(path);
    // One file that cannot be hashed stops the whole record: left out, it would later count as
    // foreign.
    if (hash.empty()) return kCannotAnswer;
    record.files.emplace_back(name, std::move(hash));
  }
  // Written last, once the hashes are known, so a failure above leaves an earlier record as it
  // was.
  return WriteRecord(kept + L"\\" + kRecordName, record) ? kAnswered : kCannotAnswer;
}

}  // namespace

int AnswerInstaller(const Request& request) {
  switch (request.mode) {
    case Mode::kInstalls:
      return Installs(request);
    case Mode::kCheckFolder:
      return CheckFolder(request);
    case Mode::kRecord:
      return WriteInstallRecord(request);
    default:
      return kAskedWrongly;
  }
}

}  // namespace uninstall
