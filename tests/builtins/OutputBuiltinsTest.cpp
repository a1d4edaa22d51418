/*
 * Checks the text written by print and nl, the date and time patterns, and the file operations
 * behind system, for the most part by comparing a query's whole console output. Output makes a new
 * Session for each call, so its queries share nothing but the file system, and the system tests
 * use this to build one case on another in a temporary directory. Patterns are tested by calling
 * FormatDateTimePattern with fixed moments, because datenow and timenow read the clock and can
 * only be checked against the current time or a general shape.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>

#include "TestHost.h"

namespace quorvel {

// Declared outside the unnamed namespace so that it refers to the library's function. Inside, it
// would declare a separate function that has no definition.
std::string FormatDateTimePattern(const std::string& pattern, const std::tm& t, int millisecond);

namespace {

namespace fs = std::filesystem;
using testing::Session;

const std::string Yes = "\n\n** yes\n";  // answer of a query without variables
const std::string No = "\n** no\n";

std::string Output(const std::vector<std::string>& lines) {
  Session s;
  s.Type(lines);
  return s.host.output;
}
std::string Output(const std::string& query) { return Output(std::vector<std::string>{query}); }

TEST(OutputBuiltins, PrintWritesArgumentsWithoutSeparators) {
  struct Case {
    std::string query, output;
  };
  // A double-quoted text keeps its quotes and its doubled inner quotes even at the top of an
  // argument, where a single-quoted one loses them.
  const Case cases[] = {
      {"?- print.", Yes},
      {"?- print('a', \"b\", c).", "a\"b\"c" + Yes},
      // a single-quoted text is bare only at the top of an argument
      {"?- print('it''s', f('it''s', \"y\")).", "it'sf('it''s', \"y\")" + Yes},
      {"?- print(\"say \"\"hi\"\"\").", "\"say \"\"hi\"\"\"" + Yes},
      {"?- print(1 + 2, [1, 2], 2.50).", "1 + 2[1, 2]2.50" + Yes},
      {"?- print('a'), nl, nl.", "a\n\n" + Yes},
      {"?- nl.", "\n" + Yes},
      // quoting is switched back on for the answer
      {"?- print('a'), X = 'b'.", "a\nX = 'b'\n** yes\n"},
      {"?- X = total, print('Sum: ', X).", "Sum: total\nX = total\n** yes\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Output(c.query), c.output) << c.query;
}

TEST(OutputBuiltins, PrintWritesAnUnboundVariableByItsAddress) {
  // The number in the variable's name is not fixed, so the pattern accepts any, but \\1 demands
  // the same one in the answer.
  EXPECT_TRUE(std::regex_match(Output("?- print(X)."), std::regex("_(\\d+)\nX = _\\1\n\\*\\* yes\n")));
}

TEST(OutputBuiltins, PrintTakesUpTo126Arguments) {
  // Each half holds 63 ones, and the last comma of the second is cut off: 63 + 63 = 126 arguments,
  // typed as one query over two lines.
  std::string half;
  for (int i = 0; i < 63; ++i) half += "1,";
  EXPECT_EQ(Output(std::vector<std::string>{"?- print(" + half, half.substr(0, half.size() - 1) + ")."}),
            std::string(126, '1') + Yes);
}

TEST(OutputBuiltins, DateAndTimePatterns) {
  std::tm morning{};
  // tm counts years from 1900 and months from 0, so 2 is March. The weekday is set by hand, as
  // nothing here derives it from the date.
  morning.tm_year = 2026 - 1900;
  morning.tm_mon = 2;
  morning.tm_mday = 7;
  morning.tm_wday = 6;
  morning.tm_hour = 9;
  morning.tm_min = 5;
  morning.tm_sec = 4;
  std::tm evening = morning;
  evening.tm_hour = 21;
  std::tm midnight = morning;
  midnight.tm_hour = 0;
  struct Case {
    const std::tm* moment;
    std::string pattern, text;
  };
  // mm is the month unless it follows the hour: in "mm hh mm ss mm" the second mm gives 05 and the
  // last, after ss, gives 03 again. An am/pm mark anywhere in the pattern turns the hour to the
  // 12-hour clock, so 21 becomes 9 and 0 becomes 12.
  const Case cases[] = {
      {&morning, "mm/dd/yyyy", "03/07/2026"},
      {&morning, "hh:mm:ss", "09:05:04"},
      {&morning, "m/d/yy", "3/7/26"},
      {&morning, "YYYY-MM-DD", "2026-03-07"},
      {&morning, "yyyy-mm-dd hh:nn", "2026-03-07 09:05"},
      {&morning, "hh mm", "09 05"},  // mm after hh is the minute
      {&morning, "mm hh mm ss mm", "03 09 05 04 03"},
      {&morning, "ddd dddd mmm mmmm", "Sat Saturday Mar March"},
      {&morning, "hh:mm:ss.zzz", "09:05:04.042"},
      {&morning, "'mm' \"dd\" x, at", "mm dd x, at"},
      {&evening, "h:mm am/pm", "9:05 pm"},
      {&evening, "hh AM/PM", "09 PM"},
      {&midnight, "h a/p", "12 a"},
      {&evening, "hh", "21"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTimePattern(c.pattern, *c.moment, 42), c.text) << c.pattern;
}

// Builds the expected text with the C library in local time, apart from the code under test.
std::string Today(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

TEST(OutputBuiltins, DatenowAndTimenowFormatTheCurrentMoment) {
  // The date is taken before and after the query, and either is accepted, because midnight may
  // pass in between.
  std::string before = Today("%m/%d/%Y");
  std::string got = Output("?- datenow('', D).");
  std::string after = Today("%m/%d/%Y");
  EXPECT_TRUE(got == "\nD = '" + before + "'\n** yes\n" || got == "\nD = '" + after + "'\n** yes\n") << got;

  EXPECT_TRUE(std::regex_match(Output("?- timenow(\"\", T)."),
                               std::regex("\nT = \"([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d\"\n\\*\\* yes\n")));

  before = Today("%Y");
  // The pattern is an atom here, and the result must be one too, which atom(Y) checks.
  got = Output("?- datenow(yyyy, Y), atom(Y).");
  after = Today("%Y");
  EXPECT_TRUE(got == "\nY = " + before + "\n** yes\n" || got == "\nY = " + after + "\n** yes\n") << got;
}

TEST(OutputBuiltins, DatenowCutsItsTextTo32Characters) {
  // Seven years and six slashes make 34 characters, so the cut at 32 leaves two digits of the last
  // year. print writes the text first, before the answer, so it starts at the beginning of the
  // output.
  std::string got = Output("?- datenow('yyyy/yyyy/yyyy/yyyy/yyyy/yyyy/yyyy', D), print(D).");
  ASSERT_GE(got.size(), 32u);
  EXPECT_TRUE(std::regex_match(got.substr(0, 32), std::regex("(\\d{4}/){6}\\d\\d"))) << got;
  EXPECT_EQ(got[32], '\n') << got;
}

TEST(OutputBuiltins, DatenowAndTimenowRefuse) {
  // The second argument must still be unbound, so 5 and a T already set to x are refused. The
  // other queries give a number, a structure, an unbound variable or a list as the pattern.
  for (const char* query : {"?- timenow('hh', 5).", "?- T = x, timenow('hh', T).", "?- datenow(5, D).",
                            "?- datenow(f(x), D).", "?- datenow(F, D).", "?- datenow([], D)."})
    EXPECT_EQ(Output(query), No) << query;
}

// Runs each test inside a fresh temporary directory.
class OutputBuiltinsSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    // The process number keeps test runs at the same time apart, and remove_all clears what an
    // earlier run with the same number may have left.
    dir_ = fs::temp_directory_path() / ("quorvel-system-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    // Read back from the system, because its form of the path can differ from the one built above,
    // for instance if the temporary directory is a link. The getDir answers are compared with it.
    dir_ = fs::current_path();
    std::ofstream("f.txt") << "text";
  }
  void TearDown() override {
    // The process has to leave the directory before it is deleted, or the next test would start
    // from a current directory that is gone.
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }
  fs::path saved_, dir_;
};

TEST_F(OutputBuiltinsSystem, Operations) {
  struct Case {
    std::string query;
    bool succeeds;
  };
  const Case cases[] = {
      {"?- system(fileExists('f.txt')).", true},
      {"?- system(fILEEXISTS(\"f.txt\")).", true},
      {"?- system(fileexists('missing.txt')).", false},
      {"?- system(fileExists(x)).", false},
      {"?- system(makeDir(\"d\")).", true},
      {"?- system(makeDir(\"d\")).", false},  // exists already
      {"?- system(makeDir(\"no/such/parent\")).", false},
      {"?- system(dirExists('d')).", true},
      {"?- system(dirExists('f.txt')).", false},
      {"?- system(fileExists('d')).", false},
      {"?- system(changeDir('missing')).", false},
      {"?- system(selectDir('f.txt')).", false},
      {"?- system(renameFile('missing', 'g.txt')).", false},
      {"?- system(renameFile('f.txt', 'g.txt')).", true},
      {"?- system(fileExists('g.txt')), system(fileExists('f.txt')).", false},
      {"?- system(renameFile('g.txt', 'd/h.txt')).", true},
      {"?- system(fileExists('d/h.txt')).", true},
      {"?- system(renameFile(a, b)).", false},
      {"?- system(getDir(x)).", false},
      {"?- system(getDir(D)), system(getDir(E)), D = E.", true},
      {"?- system(foo(a, b)).", true},
      {"?- system(foo(a)).", false},
      {"?- system(foo(a, b, c)).", false},
      {"?- system(foo).", false},
      {"?- system(\"d\").", false},
  };
  // The order of the rows matters. Each has its own Session but the same directory: d is made by
  // an early row and needed later, and f.txt becomes g.txt and then d/h.txt.
  for (const Case& c : cases) {
    std::string out = Output(c.query);
    EXPECT_EQ(out.find("** yes") != std::string::npos, c.succeeds) << c.query << "\n" << out;
  }
}

TEST_F(OutputBuiltinsSystem, RenameNeverReplacesAFile) {
  std::ofstream("g.txt") << "keep";
  EXPECT_EQ(Output("?- system(renameFile('f.txt', 'g.txt'))."), No);
  // A failed answer is not enough: the target's contents and the source file must both have
  // survived.
  std::string kept;
  std::getline(std::ifstream("g.txt"), kept);
  EXPECT_EQ(kept, "keep");
  EXPECT_TRUE(fs::exists("f.txt"));
}

TEST_F(OutputBuiltinsSystem, ChangeDirMovesTheEngineOnly) {
  fs::create_directory("sub");
  std::ofstream("sub/s.txt") << "text";
  std::ofstream("sub/s.prl") << "fact(sub).\n";
  Session s;
  // One Session serves the whole test, since the changed directory belongs to the engine and would
  // be lost with a new one.
  auto run = [&](const std::string& query) {
    s.host.output.clear();
    s.Type(query);
    return s.host.output;
  };
  EXPECT_EQ(run("?- system(getDir(D))."), "\nD = '" + dir_.string() + "'\n** yes\n");
  EXPECT_EQ(run("?- system(changeDir(\"sub\"))."), Yes);
  EXPECT_EQ(fs::current_path(), dir_) << "the process's directory stays";
  EXPECT_EQ(run("?- system(getDir(D))."), "\nD = '" + (dir_ / "sub").string() + "'\n** yes\n");
  // relative names now resolve in sub
  EXPECT_EQ(run("?- system(fileExists('s.txt')), system(makeDir(\"m\"))."), Yes);
  EXPECT_TRUE(fs::is_directory(dir_ / "sub" / "m"));
  EXPECT_EQ(run("consult('s.prl')."), "** Loading file s.prl\n** yes\n");
  EXPECT_EQ(run("?- fact(X)."), "\nX = sub\n** yes\n");
  EXPECT_EQ(Output("?- system(fileExists('s.txt'))."), No) << "another engine keeps its own directory";
  // The parent must come back as the plain directory path, without a trailing "sub/..".
  EXPECT_EQ(run("?- system(selectDir('..')), system(getDir(D))."), "\nD = '" + dir_.string() + "'\n** yes\n");
}

TEST_F(OutputBuiltinsSystem, PathsAreNeverCommands) {
  // The name contains shell syntax but has to be used letter for letter: a directory of exactly
  // this name appears, and no file called pwned does.
  EXPECT_EQ(Output("?- system(makeDir(\"x; touch pwned\"))."), Yes);
  EXPECT_TRUE(fs::is_directory("x; touch pwned"));
  EXPECT_EQ(Output("?- system(renameFile('f.txt', '$(touch pwned2)'))."), Yes);
  EXPECT_TRUE(fs::exists("$(touch pwned2)"));
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists("pwned2"));
}

}  // namespace
}  // namespace quorvel
