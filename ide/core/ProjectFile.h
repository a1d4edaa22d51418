#pragma once
#include <string>
#include <vector>

namespace quorvel {

// `s` without blanks and control characters at both ends.
std::string TrimControls(const std::string& s);

// Each line of the project file one entry, unchanged; false when it cannot be read.
bool ReadProjectFile(const std::string& path, std::vector<std::string>& entries);
// Each entry trimmed of blanks and control characters at both ends, empty ones left out, lines ended with CR LF; false when it cannot be written.
bool WriteProjectFile(const std::string& path, const std::vector<std::string>& entries);

}  // namespace quorvel
