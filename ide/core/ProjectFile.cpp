/*
 * Reads and writes a project file as plain lines and resolves its entries to paths. Reading keeps
 * entries as they stand, so both writing and resolving trim them for themselves.
 */
#include "ProjectFile.h"

#include <filesystem>
#include <fstream>

namespace quorvel {

bool ReadProjectFile(const std::string& path, std::vector<std::string>& entries) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  entries.clear();
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    entries.push_back(line);
  }
  return !in.bad();
}

bool WriteProjectFile(const std::string& path, const std::vector<std::string>& entries) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const auto& entry : entries) {
    std::string kept = TrimControls(entry);
    if (!kept.empty()) out << kept << "\r\n";
  }
  // Buffered text may fail only when it is flushed, so the state is tested after that.
  out.flush();
  return static_cast<bool>(out);
}

std::vector<std::string> ProjectSourcePaths(const std::string& projectPath, const std::vector<std::string>& entries) {
  const std::filesystem::path folder = std::filesystem::path(projectPath).parent_path();
  std::vector<std::string> files;
  for (const auto& entry : entries) {
    std::filesystem::path path(TrimControls(entry));
    if (path.empty()) continue;
    // For a project in "/p" the entry "../b.prl" becomes "/p/../b.prl", then "/b.prl". A project
    // path without a folder leaves entries relative.
    if (path.is_relative() && !folder.empty()) path = folder / path;
    files.push_back(path.lexically_normal().string());
  }
  return files;
}

}  // namespace quorvel
