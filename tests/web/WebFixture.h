#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <sstream>

#include "TestHost.h"
#include "compiled/CompiledFile.h"

namespace quorvel::testing {

// A distribution file of the program `source`, compiled as the terminal console does.
inline void WriteDistributionFile(const std::string& path, const std::string& source) {
  Session s;
  std::istringstream in(source);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  s.Type(lines);
  ASSERT_TRUE(s.host.compileErrors.empty()) << s.host.compileErrors[0];
  ASSERT_TRUE(WriteCompiledFile(s.engine, path));
}

// A scratch directory laid out as the service expects: the program, prolog/ and data/.
struct ServiceDir {
  std::filesystem::path root;
  ServiceDir() {
    root = std::filesystem::temp_directory_path() /
           ("vornex-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(root / "prolog");
    std::filesystem::create_directories(root / "data");
  }
  ~ServiceDir() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::string Program() const { return (root / "Vornex").string(); }
  std::string Data(const std::string& name) const { return (root / "data" / name).string(); }
  void WriteFile(const std::filesystem::path& path, const std::string& text) const {
    std::ofstream(path, std::ios::binary) << text;
  }
  // A distribution file in prolog/ holding the program `source`; gives its path.
  std::string WriteProgram(const std::string& name, const std::string& source) const {
    std::filesystem::path path = root / "prolog" / name;
    WriteDistributionFile(path.string(), source);
    return path.string();
  }
};

}  // namespace quorvel::testing
