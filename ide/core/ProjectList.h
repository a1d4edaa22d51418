#pragma once
#include <string>
#include <vector>

#include "AskUser.h"

namespace quorvel {

// The project manager's list of source files and its rules, without the dialog.
class TProjectList {
 public:
  explicit TProjectList(TAskUser& ask) : ask_(ask) {}

  std::vector<std::string> Entries;

  // "A&dd": the selected file's full path, once; paths compare exactly, as Linux file names do.
  void Add(const std::string& path);
  // "&Add All": the shown files ending in ".PPP" (any letter case) that are not in the list yet.
  void AddAll(const std::string& directory, const std::vector<std::string>& fileNames);
  // "&Remove": the highlighted entry, -1 for none.
  void Remove(int index);
  void RemoveAll() { Entries.clear(); }
  // "&New File": asks for a name, creates the file when missing and offers to add it; the chosen path
  // (or empty when cancelled) comes back so the browser can move to its folder.
  std::string NewFile(TAskUser::FileChoice choice);
  // Writes the list to the project file after asking about missing files; true when it may be built.
  bool SaveProject(const std::string& projectPath);

  bool Contains(const std::string& path) const;

 private:
  TAskUser& ask_;
};

}  // namespace quorvel
