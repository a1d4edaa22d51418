/*
 * Checks that a project's entry list survives a round trip through a file on disk, and that
 * entries become source paths resolved against the project's folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/ProjectFile.h"

namespace quorvel {
namespace {

TEST(ProjectFile, WritesTrimmedEntriesWithCrLfAndReadsLinesUnchanged) {
  auto path = (std::filesystem::temp_directory_path() / ("qvr_project_" + std::to_string(::getpid()) + ".ntr")).string();
  // An entry left with nothing after trimming gets no line; the \x01 entry shows that control
  // characters are trimmed like blanks.
  ASSERT_TRUE(WriteProjectFile(path, {"  a.prl\t", "", " \x01 ", "dir/b c.prl"}));
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "a.prl\r\ndir/b c.prl\r\n");

  std::vector<std::string> entries;
  ASSERT_TRUE(ReadProjectFile(path, entries));
  EXPECT_EQ(entries, (std::vector<std::string>{"a.prl", "dir/b c.prl"}));
  std::filesystem::remove(path);

  EXPECT_FALSE(ReadProjectFile(path, entries));
  // The file was just removed, so its path cannot serve as a folder and the write must report
  // failure.
  EXPECT_FALSE(WriteProjectFile((std::filesystem::path(path) / "no" / "such.ntr").string(), {"x"}));
}

// The terminal console and the main window build the same files from the same entries.
TEST(ProjectFile, SourcePathsAreTrimmedAndTakenFromTheProjectsFolder) {
  // Absolute entries keep their own folder, and "sub/.." is folded away.
  EXPECT_EQ(ProjectSourcePaths("/home/u/proj/p.ntr", {" a.prl\r", "", "sub/../b.prl", "/abs/c.prl", "\t"}),
            (std::vector<std::string>{"/home/u/proj/a.prl", "/home/u/proj/b.prl", "/abs/c.prl"}));
  EXPECT_EQ(ProjectSourcePaths("p.ntr", {"a.prl"}), (std::vector<std::string>{"a.prl"}));
}

}  // namespace
}  // namespace quorvel
