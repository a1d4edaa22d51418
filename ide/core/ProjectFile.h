#pragma once
#include <string>
#include <vector>

#include "Text.h"

namespace quorvel {

// Each line of the project file one entry, unchanged; false when it cannot be read.
bool ReadProjectFile(const std::string& path, std::vector<std::string>& entries);
// Each entry trimmed of blanks and control characters at both ends, empty ones left out, lines ended with CR LF; false when it cannot be written.
bool WriteProjectFile(const std::string& path, const std::vector<std::string>& entries);
// The files a build reads: each entry trimmed, empty ones left out, relative ones taken from the project's folder.
std::vector<std::string> ProjectSourcePaths(const std::string& projectPath, const std::vector<std::string>& entries);

}  // namespace quorvel
