/*
 * Holds the rules for editing a project's list of source files and puts its questions and messages
 * to the user through TAskUser. Add, AddAll, Remove and NewFile change Entries in memory only.
 * SaveProject checks the entries against the disk, writes the project file and then takes over the
 * list as it was written.
 */
#include "ProjectList.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "ProjectFile.h"
#include "UiTexts.h"

namespace quorvel {

namespace fs = std::filesystem;

namespace {

bool HasSourceSuffix(const std::string& name) {
  // Shorter names cannot hold the suffix, and substr would throw on the wrapped-around start.
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::toupper(c); });
  return tail == ".PPP";
}
}  // namespace

bool TProjectList::Contains(const std::string& path) const {
  return std::find(Entries.begin(), Entries.end(), path) != Entries.end();
}

void TProjectList::Add(const std::string& path) {
  if (path.empty()) {
    ask_.ShowInformation(UiText(Ui::SelectFileToAdd));
    return;
  }
  if (!Contains(path)) Entries.push_back(path);
}

void TProjectList::AddAll(const std::string& directory, const std::vector<std::string>& fileNames) {
  for (const auto& name : fileNames) {
    if (!HasSourceSuffix(name)) continue;
    std::string path = (fs::path(directory) / name).string();
    if (!Contains(path)) Entries.push_back(path);
  }
}

void TProjectList::Remove(int index) {
  if (index < 0 || index >= static_cast<int>(Entries.size())) {
    ask_.ShowInformation(UiText(Ui::HighlightFileToRemove));
    return;
  }
  Entries.erase(Entries.begin() + index);
}

std::string TProjectList::NewFile(TAskUser::FileChoice choice) {
  choice.fileName.clear();
  choice.filter = "Quorvel files (*.prl)|*.prl|Plain text files (*.txt)|*.txt|All files|*.*";
  if (!ask_.ChooseOpenFile(choice) || choice.fileName.empty()) return {};
  std::error_code ec;
  // A file that exists already is only returned; the offer to add it is made for a file created
  // here. The error code keeps exists() from throwing.
  if (!fs::exists(choice.fileName, ec)) {
    std::ofstream created(choice.fileName);
    if (!created) {
      ask_.ShowError(UiText(Ui::CanNotCreate, choice.fileName) + ": " + std::strerror(errno));
      return {};
    }
    created.close();
    if (ask_.Confirm(UiText(Ui::AddToProject))) Entries.push_back(choice.fileName);
  }
  return choice.fileName;
}

bool TProjectList::SaveProject(const std::string& projectPath) {
  if (Entries.empty()) {
    ask_.ShowInformation(UiText(Ui::ProjectEmpty));
    return false;
  }
  // Answers are gathered in a separate list, so Cancel leaves both Entries and the project file as
  // they were.
  std::vector<std::string> kept;
  bool missing = false;
  for (const auto& entry : Entries) {
    std::string path = TrimControls(entry);
    if (path.empty()) continue;
    std::error_code ec;
    if (fs::exists(path, ec)) {
      kept.push_back(path);
      continue;
    }
    // Set for a missing file whatever the answer, so that dropping the entry also makes the result
    // false.
    missing = true;
    switch (ask_.AskYesNoCancel(UiText(Ui::KeepMissingEntry, path))) {
      case TAskUser::Yes: kept.push_back(path); break;
      case TAskUser::No: break;
      case TAskUser::Cancel: return false;
    }
  }
  if (!WriteProjectFile(projectPath, kept)) {
    ask_.ShowError(UiText(Ui::CanNotWrite, projectPath) + ": " + std::strerror(errno));
    return false;
  }
  // Reached only after a successful write; a failed one leaves Entries untouched.
  Entries = kept;
  // The list is saved by now, but false holds the build back until the names have been looked at.
  if (missing) {
    ask_.ShowInformation(UiText(Ui::ModifyFileNames));
    return false;
  }
  return true;
}

}  // namespace quorvel
