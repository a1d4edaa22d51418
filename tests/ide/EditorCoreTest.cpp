/*
 * Tests the editor's logic without a window: text search and replace, the table of editor slots,
 * and the project list with its file format. Windows are played by FakeWindow and the user by
 * TScriptedAskUser, which hands out queued answers and file names and records what it was asked or
 * told. Tests that touch the disk work in a TempDir that goes away with the test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ScriptedAskUser.h"
#include "core/EditorSlots.h"
#include "core/ProjectFile.h"
#include "core/ProjectList.h"
#include "core/TextSearch.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

TEST(TextSearch, SearchLinesCases) {
  struct Case {
    std::vector<std::string> lines;
    int line, column;
    std::string text;
    SearchOptions options;
    int hitLine, hitColumn;  // -1: none
  } cases[] = {
      {{"foo(X) :- bar(X).", "bar."}, 0, 0, "bar", {}, 0, 10},
      {{"foo(X) :- bar(X).", "bar."}, 0, 11, "bar", {}, 1, 0},  // after the find column: next line
      {{"Bar", "bar"}, 0, 0, "bar", {true, false}, 1, 0},
      {{"Bar", "bar"}, 0, 0, "bar", {false, false}, 0, 0},
      // Whole word: the first occurrence in a line decides even when a whole one follows.
      {{"xabc abc", "abc"}, 0, 0, "abc", {true, true}, 1, 0},
      {{"1abc abc", "(abc)"}, 0, 0, "abc", {true, true}, 1, 1},
      {{"abc_ x"}, 0, 0, "abc", {true, true}, 0, 0},  // only letters and digits join a word
      {{"abc"}, 0, 1, "abc", {}, -1, -1},
      {{"abc"}, 5, 0, "abc", {}, -1, -1},  // beyond the lines
      {{"abc"}, 0, 0, "", {}, -1, -1},     // an empty text finds nothing
  };
  // The trace names the text and first line of the failing case, since the cases share the same
  // assertions.
  for (const auto& c : cases) {
    auto hit = SearchLines(c.lines, c.line, c.column, c.text, c.options);
    SCOPED_TRACE(c.text + " in " + c.lines[0]);
    if (c.hitLine < 0) {
      EXPECT_FALSE(hit);
    } else {
      ASSERT_TRUE(hit);
      EXPECT_EQ(hit->line, c.hitLine);
      EXPECT_EQ(hit->column, c.hitColumn);
    }
  }
}

TEST(TextSearch, SearchAgainPastTheLastStartsAtTheTop) {
  std::vector<std::string> lines{"p(a).", "p(b)."};
  TTextSearch s;
  EXPECT_EQ(s.SearchDown(lines, "p(", {})->line, 0);
  EXPECT_EQ(s.SearchDown(lines, "p(", {})->line, 1);
  EXPECT_FALSE(s.SearchDown(lines, "p(", {}));
  EXPECT_EQ(s.FindLine, 0);
  EXPECT_EQ(s.FindColumn, 0);
  EXPECT_EQ(s.SearchDown(lines, "p(", {})->line, 0);
}

// The search has to go on behind the inserted text: "a a" becomes "aa a" and then "aa aa", "xa"
// becomes "xaa", and the empty line is passed over. Searching the inserted "aa" again would never
// end.
TEST(TextSearch, ReplaceAllByALongerTextContainingItEnds) {
  std::vector<std::string> lines{"a a", "", "xa"};
  TTextSearch s;
  int replaced = 0;
  while (auto hit = s.ReplaceSearch(lines, "a", {})) {
    // Stops a search that keeps finding its own replacements, which would otherwise hang the test.
    ASSERT_LT(++replaced, 10);
    lines[hit->line].replace(hit->column, hit->length, "aa");
    // Tells the search how the line changed, so that its position can move past the new text.
    s.Replaced("a", "aa");
  }
  EXPECT_EQ(replaced, 3);
  EXPECT_EQ(lines, (std::vector<std::string>{"aa aa", "", "xaa"}));
  EXPECT_EQ(s.ReplaceMode, TTextSearch::ReplaceNone);
}

struct FakeWindow : TEditorWindow {
  std::string path;
  bool active = false;
  std::string FilePath() const override { return path; }
  bool IsActiveChild() const override { return active; }
};

// Slot numbers run from 1 to 64 and 0 means that none is free. The vector has 65 windows so that a
// window's index equals its slot; windows[0] stays unused.
TEST(EditorSlots, SixtyFourThenRefusedThenReused) {
  TEditorSlots slots;
  slots.ReserveFirst();
  EXPECT_EQ(slots.ReservedWithoutWindow(), 1);
  std::vector<FakeWindow> windows(65);
  slots.Put(1, &windows[1]);
  for (int i = 2; i <= 64; ++i) {
    ASSERT_EQ(slots.TakeSlot(), i);
    slots.Put(i, &windows[i]);
  }
  EXPECT_EQ(slots.TakeSlot(), 0);
  EXPECT_TRUE(slots.InUse(64));
  slots.Free(7);
  EXPECT_EQ(slots.TakeSlot(), 7);
}

// From slot 3 the next window is 2, then 1, then 3 again: the order goes down and wraps to the
// highest slot.
TEST(EditorSlots, NextWindowAndFindOpenEditor) {
  TEditorSlots slots;
  slots.ReserveFirst();
  FakeWindow w[4];
  slots.Put(1, &w[1]);
  for (int i = 2; i <= 3; ++i) slots.Put(slots.TakeSlot(), &w[i]);
  auto activate = [&](int k) {
    for (int i = 1; i <= 3; ++i) w[i].active = i == k;
  };
  activate(3);
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) {
    order.push_back(slots.NextWindow());
    activate(order.back());
  }
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));

  // The slots hold pointers and ask the window for its path at search time, so a path set after
  // Put is found.
  w[2].path = "/tmp/Family.prl";
  EXPECT_EQ(slots.FindOpenEditor("/tmp/Family.prl"), 2);
  EXPECT_EQ(slots.FindOpenEditor("/tmp/family.prl"), 0);  // Linux names differ by letter case

  // Close All with one window kept open (its save was cancelled) keeps that slot counted.
  slots.Free(1);
  slots.Free(3);
  slots.ClosedAll();
  // Only slot 2 is still taken, yet the count is 2: it reaches up to the highest slot in use and
  // is not the number of open windows.
  EXPECT_EQ(slots.SlotCount(), 2);
  EXPECT_EQ(slots.FindOpenEditor("/tmp/Family.prl"), 2);
}

struct TempDir {
  fs::path path;
  TempDir() {
    char pattern[] = "/tmp/quorvel-ideXXXXXX";
    // mkdtemp writes the folder's name over the six X, so the pattern has to be a writable array
    // and not a string literal.
    path = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string File(const std::string& name, const std::string& text = "") const {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // path is returned.
    std::ofstream(path / name) << text;
    return (path / name).string();
  }
  static std::string Read(const std::string& file) {
    // Binary mode leaves \r\n as it is, so line ends can be compared exactly.
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST(ProjectList, AddAddAllRemove) {
  TScriptedAskUser ask;
  TProjectList list(ask);
  list.Add("/src/a.prl");
  list.Add("/src/a.prl");
  list.Add("/src/A.prl");  // another file on Linux
  list.Add("");
  EXPECT_EQ(list.Entries, (std::vector<std::string>{"/src/a.prl", "/src/A.prl"}));
  list.AddAll("/src", {"b.prl", "c.prl"});
  EXPECT_EQ(list.Entries.size(), 2u);
  list.AddAll("/src", {"d.PPP", "e.ppp", "f.prl"});
  EXPECT_EQ(list.Entries.back(), "/src/e.ppp");
  list.Remove(-1);
  list.Remove(0);
  EXPECT_EQ(list.Entries.front(), "/src/A.prl");
  EXPECT_EQ(ask.infos, (std::vector<std::string>{"Please select a file name to add to the project.",
                                                 "Please highlight a file to remove from the project."}));
}

TEST(ProjectList, SaveProjectAsksAboutMissingFiles) {
  TempDir dir;
  std::string source = dir.File("a.prl", "p.\n");
  std::string missing = (dir.path / "gone.prl").string();
  std::string project = dir.File("p.ntr", "old\r\n");

  TScriptedAskUser ask;
  TProjectList list(ask);
  EXPECT_FALSE(list.SaveProject(project));
  EXPECT_EQ(ask.infos.back(), "Project file is empty.");

  list.Entries = {"  " + source + "\t", missing};
  // Cancel leaves the old project file untouched.
  ask.answers = {TAskUser::Cancel};
  EXPECT_FALSE(list.SaveProject(project));
  EXPECT_EQ(TempDir::Read(project), "old\r\n");
  EXPECT_EQ(ask.questions.back(), missing + " does not exist. Do you still want to include it in the project?");

  // Yes writes the missing name too, trimmed like the others, but the result is still false
  // because the list needs work.
  ask.answers = {TAskUser::Yes};
  EXPECT_FALSE(list.SaveProject(project));
  EXPECT_EQ(ask.infos.back(), "File names in the project need to be modified.");
  EXPECT_EQ(TempDir::Read(project), source + "\r\n" + missing + "\r\n");

  // No drops the missing entry from the list and the file. That save still returns false; the next
  // one has nothing left to ask about and returns true.
  ask.answers = {TAskUser::No};
  EXPECT_FALSE(list.SaveProject(project));
  EXPECT_EQ(TempDir::Read(project), source + "\r\n");
  EXPECT_TRUE(list.SaveProject(project));

  EXPECT_FALSE(list.SaveProject((dir.path / "no" / "such.ntr").string()));
  EXPECT_EQ(ask.errors.size(), 1u);
}

TEST(ProjectFile, RoundTrip) {
  TempDir dir;
  std::string project = (dir.path / "p.ntr").string();
  // Writing trims blanks, tabs and the stray \r from an entry and leaves out those that end up
  // empty.
  ASSERT_TRUE(WriteProjectFile(project, {" /a/b.prl ", "", "\t", "/c d/e.prl\r"}));
  EXPECT_EQ(TempDir::Read(project), "/a/b.prl\r\n/c d/e.prl\r\n");
  std::vector<std::string> entries;
  ASSERT_TRUE(ReadProjectFile(project, entries));
  EXPECT_EQ(entries, (std::vector<std::string>{"/a/b.prl", "/c d/e.prl"}));
  // Reading does not trim: blanks and the empty line survive, and a last line without a line break
  // still counts. The entries of the earlier read are replaced, not added to.
  std::string raw = dir.File("raw.ntr", "  x.prl \n\ny.prl");
  ASSERT_TRUE(ReadProjectFile(raw, entries));
  EXPECT_EQ(entries, (std::vector<std::string>{"  x.prl ", "", "y.prl"}));
  EXPECT_FALSE(ReadProjectFile((dir.path / "none.ntr").string(), entries));
}

TEST(ProjectList, NewFileCreatesAndOffersToAdd) {
  TempDir dir;
  TScriptedAskUser ask;
  TProjectList list(ask);
  std::string fresh = (dir.path / "new.prl").string();
  // The empty second name plays a cancelled file dialog, for which NewFile returns an empty path.
  ask.fileNames = {fresh, ""};
  EXPECT_EQ(list.NewFile({}), fresh);
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_EQ(ask.questions, (std::vector<std::string>{"Add to the project file ?"}));
  EXPECT_EQ(list.Entries, (std::vector<std::string>{fresh}));
  EXPECT_EQ(list.NewFile({}), "");
}

}  // namespace
}  // namespace quorvel
