/*
 * Drives a TRunConsole as a user would and checks its display, state, boxes and problem list.
 * ScriptedUi plays the window: it answers from preset fields and records what the console shows.
 * Console joins the two for the typed-input tests, while the ProjectBuild tests create their own
 * pair and build from temporary files or preset editor texts. One test runs the quorvel program
 * through a shell and counts its output lines instead. StartQoProlog or BuildAndRun has to come
 * before typed input, and Enter submits what Type has gathered.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "core/RunConsole.h"

namespace quorvel {
namespace {

// A window system whose answers are scripted and whose boxes are recorded.
class ScriptedUi : public TAskUser, public ConsoleView {
 public:
  std::vector<std::string> errors, infos, questions;
  bool answer = true;
  bool closed = false;
  std::map<std::string, std::vector<std::string>> editors;  // open editor texts by path
  std::vector<std::pair<std::string, int>> shownLines;
  // A copy of the display kept only from the change notifications, as a window keeps one.
  const TRunConsole* source = nullptr;
  // Changed only by the three Lines... callbacks below, so any display change without a
  // notification shows up as a difference. It stays empty while source is null.
  std::vector<std::string> mirror;

  // The texts are read from Display during the call, so the console must have added the lines
  // before it notifies. New lines have to start exactly where the mirror ends; a gap or an overlap
  // fails the test.
  void LinesAppended(int first, int count) override {
    if (!source) return;
    ASSERT_EQ(first, static_cast<int>(mirror.size()));
    for (int i = first; i < first + count; ++i) mirror.push_back(source->Display.at(i).text);
  }
  void LinesChanged(int first, int count) override {
    if (!source) return;
    ASSERT_LE(first + count, static_cast<int>(mirror.size()));
    for (int i = first; i < first + count; ++i) mirror[i] = source->Display.at(i).text;
  }
  void LinesRemoved(int first, int count) override {
    if (!source) return;
    ASSERT_LE(first + count, static_cast<int>(mirror.size()));
    mirror.erase(mirror.begin() + first, mirror.begin() + first + count);
  }

  int boxMilliseconds = 0;  // how long an error box stays open
  void ShowError(const std::string& m) override {
    errors.push_back(m);
    // Blocks the caller as a modal box would, which lets a test see whether the open box is
    // counted in the query's time.
    std::this_thread::sleep_for(std::chrono::milliseconds(boxMilliseconds));
  }
  void ShowInformation(const std::string& m) override { infos.push_back(m); }
  bool Confirm(const std::string& q) override {
    questions.push_back(q);
    return answer;
  }
  void CloseConsole() override { closed = true; }
  bool ReadOpenEditor(const std::string& path, std::vector<std::string>& lines) override {
    auto it = editors.find(path);
    // False says that no editor holds this path, and lines is left untouched.
    if (it == editors.end()) return false;
    lines = it->second;
    return true;
  }
  void ShowSourceLine(const std::string& path, const std::vector<std::string>&, int line, bool) override {
    shownLines.emplace_back(path, line);
  }
};

struct Console {
  ScriptedUi ui;
  // The same object serves as both the asking user and the view. It is declared before the
  // console, so it is built first and destroyed last, and the reference stays valid throughout.
  TRunConsole console{ui, ui};
  Console() { console.StartQoProlog(); }

  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& l : console.Display) t.push_back(l.text);
    return t;
  }
  // Type lines and press Enter.
  void Submit(const std::vector<std::string>& lines) {
    // Type only places the lines in the input area; nothing is run before Enter.
    for (const auto& l : lines) console.Type(l);
    console.Enter();
  }
  // The display lines after the last input, up to the prompt that follows.
  std::vector<std::string> Answer() const {
    // Lines are picked by origin over the whole Display, so answers to earlier submissions are
    // returned too unless the display was cleared in between.
    auto t = Texts();
    std::vector<std::string> out;
    for (size_t i = 0; i < console.Display.size(); ++i)
      if (console.Display[i].origin == DisplayLine::Output || console.Display[i].origin == DisplayLine::Completed)
        out.push_back(t[i]);
    return out;
  }
};

TEST(RunConsole, PartialLines) {
  Console c;
  auto& rc = c.console;
  // The start-up lines are already there, so the test compares only what comes after them.
  size_t base = rc.Display.size();
  // The number is how many line ends follow the text. "abc" with 0 stays open, "d" with 1
  // completes it to "abcd", and "e" with 3 ends its own line and adds two empty ones, which are
  // shown as a single blank.
  rc.WriteOutput(0, "abc");
  rc.WriteOutput(1, "d");
  rc.WriteOutput(3, "e");
  auto t = c.Texts();
  EXPECT_EQ(std::vector<std::string>(t.begin() + base, t.end()),
            (std::vector<std::string>{"abcd", "e", " ", " "}));

  base = rc.Display.size();
  // An open line takes its place in Display with empty text, while its characters wait in
  // FPartialLine.
  rc.WriteOutput(0, std::string(300, 'x'));
  EXPECT_EQ(rc.Display.size(), base + 1);
  EXPECT_EQ(rc.Display.back().text, "");
  EXPECT_EQ(rc.FPartialLine.size(), 300u);
  // The long text is not joined with "y": the line end completes the 300 characters alone, and "y"
  // becomes the next open line.
  rc.WriteOutput(1, "y");
  EXPECT_EQ(rc.Display.back().text, std::string(300, 'x'));
  EXPECT_EQ(rc.FPartialLine, "y");
}

TEST(RunConsole, DisplayLimit) {
  Console c;
  auto& rc = c.console;
  while (rc.Display.size() < TRunConsole::DisplayLimit) rc.WriteOutput(1, "line");
  EXPECT_EQ(rc.Display.size(), 100000u);
  rc.WriteOutput(1, "one more");
  // Going past the limit clears the display down to the marker, and even the line that caused it
  // is not shown. The input area then begins at the marker, index 0, so typing can go on.
  EXPECT_EQ(c.Texts(), (std::vector<std::string>{TRunConsole::LimitMarker}));
  EXPECT_EQ(rc.FInputStart, 0);
  c.Submit({"p(1).", "?- p(X)."});
  // The empty first entry is the output line of a query that printed nothing; when a query prints,
  // its text stands there instead, as in RunsTypedInputAndShowsThePrompt.
  EXPECT_EQ(c.Answer(), (std::vector<std::string>{"", "X = 1", "** yes"}));
}

TEST(RunConsole, InputCompleteness) {
  struct Case {
    std::vector<std::string> lines;
    bool complete;
  };
  // Input is complete when its last text outside comments ends with a period. The period may stand
  // on a line of its own, and blank or comment lines may follow it, but a period inside a comment
  // does not count: "p(1)" followed by "% p(2)." is still open.
  const Case cases[] = {
      {{"p(1)"}, false},
      {{"p(1)", "."}, true},
      {{"p(1).   % a note"}, true},
      {{"p(1).", "% a comment line"}, true},
      {{"p(1).", ""}, true},
      {{"p(1)", "% p(2)."}, false},
      {{}, false},
      {{"", "   "}, false},
  };
  for (const auto& k : cases) {
    // Each case needs a fresh console, because lines typed without Enter stay in the input area.
    Console c;
    for (const auto& l : k.lines) c.console.Type(l);
    EXPECT_EQ(c.console.InputComplete(), k.complete) << (k.lines.empty() ? "" : k.lines[0]);
  }
}

TEST(RunConsole, DisturbedInputAreaGetsTheTypeBelowMarker) {
  Console c;
  c.console.Display.pop_back();  // the prompt marker edited away
  c.console.Type("p(1).");
  c.console.Enter();
  // Without its marker the input area cannot be found, so Enter adds a new marker as the last line
  // and starts the area there. Input typed below it is then read normally.
  EXPECT_EQ(c.console.Display.back().text, TRunConsole::TypeBelowMarker);
  EXPECT_EQ(c.console.FInputStart, static_cast<int>(c.console.Display.size()) - 1);
  c.Submit({"q(2).", "?- q(X)."});
  EXPECT_EQ(c.Answer(), (std::vector<std::string>{"", "X = 2", "** yes"}));
}

TEST(RunConsole, AResizeOpensTheInputAreaAtTheLowestMarker) {
  Console c;
  c.console.Type("junk");
  // The marker is recognised by its text alone, so typing that text is enough to make one.
  c.console.Type(TRunConsole::TypeBelowMarker);
  const int marker = static_cast<int>(c.console.Display.size()) - 1;
  c.console.Resized();
  EXPECT_EQ(c.console.FInputStart, marker);
  c.Submit({"?- X = 1."});
  EXPECT_EQ(c.Answer(), (std::vector<std::string>{"", "X = 1", "** yes"})) << "junk above the marker is not read";
}

TEST(RunConsole, RunsTypedInputAndShowsThePrompt) {
  Console c;
  c.Submit({"p(a)."});
  // A negative time means that the last submission ran no query.
  EXPECT_LT(c.console.LastQuerySeconds, 0) << "a clause is no query";
  c.Submit({"p(b).", "?- p(X), print(X)."});
  // The query goes through all solutions without asking. For each one come the printed text, the
  // binding and "** yes", in the order of the clauses.
  EXPECT_EQ(c.Answer(), (std::vector<std::string>{"a", "X = a", "** yes", "b", "X = b", "** yes"}));
  EXPECT_EQ(c.console.Display.back().text, TRunConsole::PromptMarker);
  EXPECT_EQ(c.console.FState, TRunConsole::Ready);
  EXPECT_EQ(c.console.StatusText, " Ready. At the end of input, type \".\" followed by Enter.");
  EXPECT_GE(c.console.LastQuerySeconds, 0);
}

TEST(RunConsole, LongLinesAreRefused) {
  // 254 characters are handed over whole (the lexer, which takes 252 and a line end, then refuses it)
  Console whole;
  // 3 characters before the quoted atom, 248 in it and 3 after it make 254.
  whole.Submit({"p('" + std::string(248, 'a') + "')."});
  EXPECT_EQ(whole.ui.errors, (std::vector<std::string>{"Each Line can have length up to 254"}));
  Console c;
  // 3 + 249 + 3 = 255, one too many. The message differs from the one above, and a notice goes
  // into the display besides the box.
  c.Submit({"p('" + std::string(249, 'a') + "')."});  // 255 characters
  ASSERT_EQ(c.ui.errors.size(), 1u);
  EXPECT_EQ(c.ui.errors[0], "Error: A line can have length up to 254");
  auto t = c.Texts();
  EXPECT_NE(std::find(t.begin(), t.end(), "An error occured. Your program may not be working properly."), t.end());
}

TEST(RunConsole, LinesHoldingNulAreRefused) {
  Console c;
  // The explicit length 33 is needed because a plain C string would end at the NUL, and the
  // console would get only the first 9 characters.
  c.Submit({std::string("?- X = \"a\0b\", print(X), print(z).", 33)});
  EXPECT_EQ(c.ui.errors, (std::vector<std::string>{"Error: A line holds a NUL byte"}));
  c.ui.errors.clear();
  // The refused line must not linger in the input area, or this query would fail with it.
  c.Submit({"?- print(ok)."});
  EXPECT_TRUE(c.ui.errors.empty());
  auto t = c.Texts();
  EXPECT_NE(std::find(t.begin(), t.end(), "ok"), t.end());
}

TEST(RunConsole, ErrorsGoToErrorBoxesAndEndTheInput) {
  Console c;
  c.Submit({"foo bar baz.", "p(1)."});
  ASSERT_EQ(c.ui.errors.size(), 1u);
  EXPECT_EQ(c.ui.errors[0], "Error: parentheses are needed");
  // FindPredicate gives 0 for a predicate that does not exist.
  EXPECT_EQ(c.console.engine()->FindPredicate("p", 1), 0) << "the rest of the input is abandoned";
  EXPECT_EQ(c.console.Display.back().text, TRunConsole::PromptMarker);
}

TEST(RunConsole, HaltClosesWithTheBanner) {
  Console c;
  c.Submit({"halt."});
  EXPECT_TRUE(c.ui.closed);
  EXPECT_EQ(c.console.FState, TRunConsole::Closed);
  // After halt the engine pointer is null, so callers must check it, while Display stays readable
  // for the banner.
  EXPECT_EQ(c.console.engine(), nullptr);
  bool banner = false;
  for (const auto& l : c.console.Display) banner = banner || l.text.rfind("Quorvel Version 4.3", 0) == 0;
  EXPECT_TRUE(banner);
}

TEST(RunConsole, StopKeysAskFirstAndOnlyWhileRunning) {
  Console c;
  c.console.AbortKey();  // Ready: nothing happens
  EXPECT_TRUE(c.ui.questions.empty());
  // Puts the console in the running state without a query, so the key can be tested with nothing
  // to interrupt.
  c.console.SetRunning();
  c.ui.answer = false;
  c.console.AbortKey();
  EXPECT_EQ(c.ui.questions, (std::vector<std::string>{"Are you sure that you want to abort it ?"}));
  // Refusing leaves the input mode alone; only a confirmed stop switches it to NoInput.
  EXPECT_NE(c.console.InputMode(), NoInput);
  c.ui.answer = true;
  c.console.AbortKey();
  EXPECT_EQ(c.console.InputMode(), NoInput);
}

TEST(RunConsole, SucceededOnlyTraceDropsFailedClauses) {
  Console c;
  c.Submit({"p(1) :- fail.", "p(2).", "q(X) :- p(X)."});
  c.console.TraceSucceeded();
  EXPECT_TRUE(c.console.NoTraceEnabled());
  c.Submit({"?- q(X)."});
  auto t = c.Texts();
  auto has = [&](const std::string& line) { return std::find(t.begin(), t.end(), line) != t.end(); };
  // The numbers follow the order in which clauses succeed, not the order in which they start: q/1
  // starts first, but p/1, which it calls, succeeds first and gets 1. A start line can therefore
  // be numbered only later.
  EXPECT_TRUE(has("@1==>> Starting clause 2 of p/1 with argument(s) : "));
  EXPECT_TRUE(has("@2==>> Starting clause 1 of q/1 with argument(s) : "));
  EXPECT_TRUE(has("@1<<== Clause 2 of p/1 has succeeded. "));
  for (const auto& line : t) EXPECT_EQ(line.find("clause 1 of p/1"), std::string::npos) << line;
  EXPECT_FALSE(c.console.FTraceAll || c.console.FTraceSucceeded) << "tracing lasts one submission";
  // Nothing may stay counted after the submission, or the next trace would not begin afresh.
  EXPECT_EQ(c.console.FTraceCount, 0);
}

TEST(RunConsole, DeepTracesReachTheTerminalWholeAndNumbered) {
  // past the window's 100000 lines, every trace line still reaches the terminal's output
  const auto dir = std::filesystem::temp_directory_path() / ("quorvel-trace-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "mk.prl") << "mk(0, []) :- !.\nmk(N, [N|T]) :- M is N - 1, mk(M, T).\n";
  // The fail makes the query end without printing the list of 20000 elements as an answer.
  std::ofstream(dir / "in.txt") << "\\traceall\n?- mk(20000, L), fail.\n";
  const std::string command = std::string(QUORVEL_BIN_DIR) + "/quorvel " + (dir / "mk.prl").string() + " < " +
                              (dir / "in.txt").string() + " 2>&1";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  int lines = 0, numberedStarts = 0, firstStart = 0;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, out)) {
    const std::string line = buffer;
    ++lines;
    // Adds 1 only when the start line already carries its number. Clause 2 runs once for each N
    // from 20000 down to 1, hence the exact count below; N = 0 is taken by clause 1.
    if (line.find("==>> Starting clause 2 of mk/2") != std::string::npos) numberedStarts += line[0] == '@';
    if (!firstStart && line.find("Starting clause") != std::string::npos) firstStart = lines;
  }
  ::pclose(out);
  std::filesystem::remove_all(dir);
  // 320000 lines over 20000 calls is 16 for each call, far more than Display could hold.
  EXPECT_GT(lines, 320000);
  EXPECT_EQ(firstStart, 4) << "the trace's head is kept";
  EXPECT_EQ(numberedStarts, 20000);
}

TEST(RunConsole, ChangeNotificationsKeepACopyOfTheDisplay) {
  ScriptedUi ui;
  TRunConsole console(ui, ui);
  // Must be set before StartQoProlog. The mirror learns of lines only through notifications, so
  // start-up lines missed here would leave it short and fail the next append.
  ui.source = &console;
  auto same = [&](const char* step) {
    std::vector<std::string> texts;
    for (const auto& l : console.Display) texts.push_back(l.text);
    EXPECT_EQ(ui.mirror, texts) << step;
  };
  console.StartQoProlog();
  same("start");
  auto submit = [&](std::vector<std::string> lines) {
    for (const auto& l : lines) console.Type(l);
    console.Enter();
  };
  submit({"p(1) :- fail.", "p(2).", "q(X) :- p(X), write(X), nl."});
  same("clauses");
  console.TraceSucceeded();
  submit({"?- q(X)."});
  same("trace: numbered and dropped lines");
  console.TraceAllClauses();
  submit({"?- q(X)."});
  same("trace of all clauses");
  console.EraseDisplay();
  same("erase");
  // write(b) ends without nl, so the console has to end that line itself and report the change.
  submit({"?- write(a), nl, write(b)."});
  same("a pending line ended by the console");
  console.Refresh();
  same("refresh");
  while (console.Display.size() < TRunConsole::DisplayLimit) console.WriteOutput(1, "line");
  // Tips the full display over its limit, so the mirror has to follow a mass removal and then the
  // marker's arrival.
  console.WriteOutput(1, "one more");
  same("limit");
  submit({"halt."});
  same("halt");
}

TEST(RunConsole, PredicateViews) {
  Console c;
  c.Submit({"p(1).", "q(X, Y) :-", "   p(X),", "   p(Y).", "p(2)."});
  const auto& v = c.console.Views;
  // Clauses are grouped by predicate, so p(2), typed after q/2, still joins p/1.
  ASSERT_EQ(v.Tree.size(), 2u);
  EXPECT_EQ(v.Tree[0].text, "p");
  EXPECT_EQ(v.Tree[0].children, (std::vector<std::string>{"p/1"}));
  EXPECT_EQ(v.Tree[1].text, "q");
  EXPECT_EQ(v.Tree[1].children, (std::vector<std::string>{"q/2"}));
  std::vector<std::string> rows;
  for (const auto& r : v.Rows) rows.push_back(r.predicate + "|" + r.serial + "|" + r.text);
  // Only a clause's first row names the predicate and its serial; the rows of its further lines
  // leave both empty and lose their indentation. A blank row closes each predicate's group.
  EXPECT_EQ(rows, (std::vector<std::string>{"p/1|1 of 2|p(1).", "p/1|2 of 2|p(2).", "||", "q/2|1 of 1|q(X, Y) :-",
                                            "||p(X),", "||p(Y).", "||"}));
  EXPECT_EQ(v.FindRow("q"), 3);
  EXPECT_EQ(v.FindRow("p"), 1) << "the search starts at row 1";
  EXPECT_EQ(v.FindRow("p/1"), 1);

  struct Case {
    const char* filter;
    std::vector<bool> rows;
  };
  // The filter is matched against the name and arity without regard to case, not against the
  // clause text: "x" hides everything although q/2 contains X. Continuation rows and the closing
  // blank row share the fate of their predicate, so "Q" keeps rows 3 to 6.
  const Case cases[] = {
      {"", {true, true, true, true, true, true, true}},
      {"Q", {false, false, false, true, true, true, true}},
      {"q/1", {false, false, false, false, false, false, false}},
      {"p/", {true, true, true, false, false, false, false}},
      {"x", {false, false, false, false, false, false, false}},
  };
  for (const auto& k : cases) EXPECT_EQ(v.VisibleRows(k.filter), k.rows) << k.filter;
  auto onlyQ = v.VisibleRows("q");
  // Rows hidden by the filter are passed over, and -1 means no match.
  EXPECT_EQ(v.FindRow("p", &onlyQ), -1);
  EXPECT_EQ(v.FindRow("q", &onlyQ), 3);
}

// Gives each test an empty folder named after the process id, so that test programs running at
// once do not share files. It is removed with its contents after each test.
class ProjectBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("quorvel-project-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    auto path = (dir_ / name).string();
    // The stream is a temporary, so it is closed and the text written out before the path is
    // returned.
    std::ofstream(path) << text;
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(ProjectBuild, BuildsFilesAndPrefersOpenEditors) {
  auto a = Write("a.prl", "p(1).\np(2).\n");
  auto b = Write("b.prl", "q(saved).\n");
  ScriptedUi ui;
  // The editor's text differs from the saved file, and r/0 exists only here, so finding r/0 and
  // the answer "unsaved" prove that the open editor won over the disk.
  ui.editors[b] = {"q(unsaved).", "r :-", "  q(_)."};
  TRunConsole console(ui, ui);
  console.BuildAndRun(Write("p.ntr", a + "\n" + b + "\n"), {a, b});
  ASSERT_TRUE(ui.errors.empty());
  std::vector<std::string> texts;
  for (const auto& l : console.Display) texts.push_back(l.text);
  EXPECT_EQ(texts[0], "Project File : ");
  EXPECT_EQ(texts[2], "Quorvel Source Files in the project : ");
  EXPECT_EQ(texts[3], "  " + a);
  EXPECT_EQ(texts[4], "  " + b);
  EXPECT_EQ(texts.back(), TRunConsole::PromptMarker);
  EXPECT_EQ(console.FState, TRunConsole::Ready);
  EXPECT_NE(console.engine()->FindPredicate("r", 0), 0);
  console.Type("?- q(X).");
  console.Enter();
  bool unsaved = false;
  for (const auto& l : console.Display) unsaved = unsaved || l.text == "X = unsaved";
  EXPECT_TRUE(unsaved);
}

TEST_F(ProjectBuild, MissingFilesAndErrorsStopTheBuild) {
  auto a = Write("a.prl", "p(1).\n");
  ScriptedUi ui;
  TRunConsole console(ui, ui);
  auto missing = (dir_ / "missing.prl").string();
  console.BuildAndRun("p.ntr", {a, missing});
  // A missing source file is told in an information box, not an error box, though it is listed in
  // Problems too.
  EXPECT_EQ(ui.infos, (std::vector<std::string>{missing + " does not exist"}));

  auto bad = Write("bad.prl", "q(1).\nfoo bar baz.\nq(2).\n");
  ScriptedUi ui2;
  TRunConsole console2(ui2, ui2);
  console2.BuildAndRun("p.ntr", {bad, a});
  EXPECT_EQ(ui2.errors, (std::vector<std::string>{"Error: parentheses are needed"}));
  ASSERT_EQ(ui2.shownLines.size(), 1u);
  EXPECT_EQ(ui2.shownLines[0], std::make_pair(bad, 1));

  auto problems = [](const TRunConsole& rc) {
    std::vector<std::string> out;
    for (const auto& p : rc.Problems)
      out.push_back(p.text + "|" + p.file + ":" + std::to_string(p.line) + ":" + std::to_string(p.column));
    return out;
  };
  // A missing file has no place inside it, so line and column are both 0.
  EXPECT_EQ(problems(console), (std::vector<std::string>{missing + " does not exist|" + missing + ":0:0"}));
  // Column 12 is the period of "foo bar baz.", where the clause ends, rather than its first word.
  EXPECT_EQ(problems(console2), (std::vector<std::string>{"Error: parentheses are needed|" + bad + ":2:12"}));
}

TEST_F(ProjectBuild, LinesLongerThanAFileMayHoldAreReportedWithTheirPlace) {
  // 252 characters are kept whole; 253 and 254, which the build once cut without a word, are refused
  for (size_t length : {252u, 253u, 254u}) {
    // The 6 characters around the string, q(" and "). together, are taken off so that the whole
    // line has the wanted length.
    const std::string text = "q(\"" + std::string(length - 6, 'a') + "\").";
    ASSERT_EQ(text.size(), length);
    auto file = Write("long.prl", "p(1).\n" + text + "\n");
    ScriptedUi ui;
    TRunConsole console(ui, ui);
    console.BuildAndRun("p.ntr", {file});
    if (length == 252) {
      EXPECT_TRUE(ui.errors.empty()) << length;
      EXPECT_NE(console.engine()->FindPredicate("q", 1), 0);
      continue;
    }
    EXPECT_EQ(ui.errors, (std::vector<std::string>{"Each Line can have length up to 254"})) << length;
    ASSERT_EQ(console.Problems.size(), 1u) << length;
    EXPECT_EQ(console.Problems[0].file, file);
    // The long line is the second in the file; p(1) stands above it.
    EXPECT_EQ(console.Problems[0].line, 2) << length;
  }
}

TEST_F(ProjectBuild, CallsOfPredicatesDefinedNowhereAreListedWithTheirPlace) {
  // Defining r/1 must not hide the call of r/2, since predicates differ by arity as well as by
  // name.
  auto a = Write("a.prl", "p(X) :- q(X), r(X, 1).\nq(1).\n% r(X) is not r/2\nr(0).\n");
  auto b = Write("b.prl", "s :-\n   p(_),\n   print(x),\n   Missing_not_a_call = 1,\n   missing(2), missing(3).\n"
                          ":- t(0).\nt(_) :- r(1, 2).\n");
  ScriptedUi ui;
  TRunConsole console(ui, ui);
  console.BuildAndRun("p.ntr", {a, b});
  ASSERT_TRUE(ui.errors.empty()) << ui.errors[0];
  std::vector<std::string> found;
  for (const auto& p : console.Problems)
    found.push_back(p.text + "|" + p.file + ":" + std::to_string(p.line) + ":" + std::to_string(p.column));
  // A directive's query code is gone; the clause compiled over it has its own place. The directive
  // ran before t/1 was defined, and was warned of.
  EXPECT_EQ(found, (std::vector<std::string>{"Warning: unknown predicate t/1 was called|" + b + ":6:0",
                                             "r/2 is called but defined nowhere|" + a + ":1:15",
                                             "missing/1 is called but defined nowhere|" + b + ":5:4"}));
}

// Reload replaces the program with the sources as they are now, below the transcript it keeps.
TEST_F(ProjectBuild, ReloadRebuildsTheFilesBelowTheDisplay) {
  auto a = Write("a.prl", "p(1).\n");
  ScriptedUi ui;
  TRunConsole console(ui, ui);
  console.BuildAndRun("p.ntr", {a});
  console.Type("p(typed).");
  console.Type("?- p(X).");
  console.Enter();
  // Marks where the old transcript ends, to tell the lines of the new build from it.
  const size_t before = console.Display.size();
  // The file on disk still says p(1), so the answers 2 and 3 can only come from the editor at the
  // time of the reload.
  ui.editors[a] = {"p(2).", "p(3)."};
  ASSERT_TRUE(console.CanReload());
  console.Reload();
  ASSERT_TRUE(ui.errors.empty()) << ui.errors[0];
  EXPECT_EQ(console.Display[1].text, "  p.ntr") << "the first build's lines stay";
  EXPECT_EQ(console.Display[before + 1].text, "Project File : ");
  EXPECT_EQ(console.Display.back().text, TRunConsole::PromptMarker);
  // The input area must move down to the new prompt; otherwise the next Enter would take in old
  // transcript lines.
  EXPECT_EQ(console.FInputStart, static_cast<int>(console.Display.size()) - 1);
  EXPECT_EQ(console.engine()->CountClauses(console.engine()->FindPredicate("p", 1)), 2) << "the typed clause went with the old program";
  console.Type("?- p(X).");
  console.Enter();
  std::vector<std::string> answers;
  for (const auto& l : console.Display)
    if (l.text.rfind("X = ", 0) == 0) answers.push_back(l.text);
  // The display was kept, so the first two answers are from before the reload and only the last
  // two from the new program.
  EXPECT_EQ(answers, (std::vector<std::string>{"X = 1", "X = typed", "X = 2", "X = 3"}));

  // An error stops the reload: its box and place as a build's, and the console stays ready for the fix.
  ui.editors[a] = {"p(4).", "foo bar baz."};
  console.Reload();
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"Error: parentheses are needed"}));
  EXPECT_EQ(console.FState, TRunConsole::Ready);
  EXPECT_EQ(console.Display.back().text, TRunConsole::PromptMarker);
  ui.editors[a] = {"p(5)."};
  // A failed reload must not lose the list of sources, or there would be nothing to build again
  // here.
  console.Reload();
  console.Type("?- p(X).");
  console.Enter();
  answers.clear();
  for (const auto& l : console.Display)
    if (l.text.rfind("X = ", 0) == 0) answers.push_back(l.text);
  // Earlier answers are still in the display, so only the last one belongs to this program.
  EXPECT_EQ(answers.back(), "X = 5");

  console.StartQoProlog();
  EXPECT_FALSE(console.CanReload()) << "a console started empty has nothing to reload";
}

TEST(RunConsole, TheStatusNamesThePredicateATypedClauseExtends) {
  Console c;
  c.Submit({"anc(a, b).", "anc(b, c)."});
  EXPECT_EQ(c.console.AddedClause, "Added clause 2 of anc/2");
  c.Submit({"?- assert(anc(c, d))."});
  // The clause added by assert goes unmentioned, and the text left by the previous submission is
  // cleared.
  EXPECT_EQ(c.console.AddedClause, "") << "a query adds no typed clause";
  c.Submit({"x(1) :- anc(a, b)."});
  EXPECT_EQ(c.console.AddedClause, "Added clause 1 of x/1");
}

TEST(RunConsole, ARunTimeErrorGoesIntoTheDisplayToo) {
  Console c;
  // The true after the recursive call keeps it from being the last goal, so every level holds on
  // to its frame and the depth must reach the limit.
  c.Submit({"deep(N) :- M is N + 1, deep(M), true."});
  // A lowered frame limit brings the overflow on quickly.
  c.console.engine()->Limits.frames = 50000;
  c.ui.boxMilliseconds = 300;
  c.console.Type("?- print(going), deep(0).");
  c.console.Enter();
  ASSERT_EQ(c.ui.errors, (std::vector<std::string>{"-- Heap-Stack Overflow --"}));
  // The box stays open for 0.3 seconds, so a time that included it could not be below 0.25.
  EXPECT_LT(c.console.LastQuerySeconds, 0.25) << "the time the box stayed open is not the query's";
  auto t = c.Texts();
  auto at = std::find(t.begin(), t.end(), "-- Heap-Stack Overflow --");
  ASSERT_NE(at, t.end());
  EXPECT_EQ(*(at - 1), "going") << "the partial line before it is kept";
  // Texts copies Display in order, so a position in t is also the index of that line in Display.
  EXPECT_EQ(c.console.Display[at - t.begin()].origin, DisplayLine::Error);
  EXPECT_EQ(t.back(), TRunConsole::PromptMarker);
}

}  // namespace
}  // namespace quorvel
