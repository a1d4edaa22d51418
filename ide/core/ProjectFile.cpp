#include "ProjectFile.h"

#include <fstream>

namespace quorvel {

bool ReadProjectFile(const std::string& path, std::vector<std::string>& entries) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  entries.clear();
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the line end is CR LF or LF
    entries.push_back(line);
  }
  return !in.bad();
}

bool WriteProjectFile(const std::string& path, const std::vector<std::string>& entries) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const std::string& entry : entries) {
    size_t a = 0, b = entry.size();
    while (a < b && static_cast<unsigned char>(entry[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(entry[b - 1]) <= ' ') --b;
    if (a < b) out << entry.substr(a, b - a) << "\r\n";
  }
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace quorvel
