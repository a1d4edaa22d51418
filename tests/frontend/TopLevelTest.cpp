/*
 * Runs whole sessions as a console user or a consulted file would, and checks what reaches the
 * recording host: output, compile errors with their places, and run errors. Text enters through
 * Type() or ConsultFile(); files for consulting are written by TempFile. Many tests run a query
 * after an error, to show that clauses stored earlier still answer and that broken ones left
 * nothing behind. The host's output builds up over a session, so it is cleared wherever only the
 * answer to the next query should be compared.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>

#include "TestHost.h"
#include "machine/Listing.h"

namespace quorvel {
namespace {

using testing::Session;

// A source file in a fresh temporary folder, removed with the fixture.
class TempFile {
 public:
  explicit TempFile(const std::string& text, const std::string& name = "source.prl") {
    // The process id keeps parallel test runs apart, the counter keeps the files of one run apart.
    dir_ = std::filesystem::temp_directory_path() / ("quorvel-" + std::to_string(::getpid()) + "-" +
                                                      std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / name).string();
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // anything consults it.
    std::ofstream(path_) << text;
  }
  // Removes the whole folder, including files a test has put next to this one.
  ~TempFile() { std::filesystem::remove_all(dir_); }
  const std::string& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
  std::string path_;
};

// The operation codes of a predicate's clause chain, by choice cell.
std::vector<std::string> ChainOps(TEngine& e, const std::string& name, int arity) {
  // One clause gives the first operation of its own code, "allocate" in these tests; two give try,
  // trust; three give try, retry, trust. The list thus shows both how many clauses are stored and
  // whether they are linked properly. For an unknown predicate count stays 0 and the list is
  // empty.
  std::vector<std::string> ops;
  int32_t count = 0;
  int32_t first = e.FindPredicate(name, arity, &count);
  for (int32_t k = 1; k <= count; ++k) {
    Instruction i = e.ReadInstruction(e.ClauseCode(e.NthClause(first, k)));
    ops.emplace_back(Opcode(i.op).name);
  }
  return ops;
}

TEST(TopLevel, FrontEndErrorsCarryThePartReadSoFar) {
  struct Case {
    std::vector<std::string> lines;
    std::string error;
  };
  const Case cases[] = {
      {{"ab1.5 ."}, "Error: Name of atom contains a dot in ab1"},
      {{"foo bar baz."}, "Error: parentheses are needed"},
      {{"foo(X)) ."}, "Error: \"(\" mismatch"},
      {{"foo([X) ."}, "Error: \"]\" mismatch"},
      {{"foo((X) ."}, "Error: \")\" mismatch"},
      {{"foo([X ."}, "Error: \"]\" mismatch"},
      {{"a :- b :- c."}, "Error: At most one \":-\" in each rule"},
      {{"p(X), q(X)."}, "Error: not a valid rule"},
      // a query marker after a head would run the head's code against registers nothing set
      {{"?- X = f(1).", "tak(A, B) :- true, ?- write(A)."}, "Error: not a valid rule"},
      {{"p :- ?- q."}, "Error: not a valid rule"},
      {{"?- X."}, "Syntax Error : not a Prolog clause"},
      {{"?- X = Y = Z."}, "Error: not a Prolog clause"},
      {{"p :- a ; b -> c."}, "Error: syntax error of outmost \"->\""},
      {{"p :- (a, b -> c)."}, "Error: syntax error of \"->\""},
      {{"p(a,,b)."}, "Error: empty argument"},
  };
  for (const auto& c : cases) {
    Session s;
    s.Type(c.lines);
    // Exactly one message per statement; the assertion also guards the index below.
    ASSERT_EQ(s.host.compileErrors.size(), 1u) << c.lines[0];
    EXPECT_EQ(s.host.compileErrors[0], c.error) << c.lines[0];
  }
}

TEST(TopLevel, TooManySeparatorsOnOneLine) {
  // The count is checked before the goals are: 125 separators get as far as the complaint about
  // the empty clause, while one more comma makes 126 and is refused for the number alone.
  std::string body = "p:-" + std::string(123, ',');
  Session ok;
  ok.Type(body + ".");  // ":-", 123 commas and the end mark: 125 separators, so the body is next
  ASSERT_EQ(ok.host.compileErrors.size(), 1u);
  EXPECT_EQ(ok.host.compileErrors[0], "Syntax Error : empty clause");
  Session s;
  s.Type(body + ",.");
  ASSERT_EQ(s.host.compileErrors.size(), 1u);
  EXPECT_EQ(s.host.compileErrors[0], "Error: Too many Clauses in one line");
}

TEST(TopLevel, LongStatementsAreRangeChecked) {
  // 17 lines of 250 tokens inside one bracket: the gathered segment reaches 4096 tokens
  std::vector<std::string> lines{"p(["};
  // Each line has 250 characters and 250 tokens, within the tokenizer's limit of 254, so only the
  // sum over the lines, 17 * 250 = 4250, can break the limit of 4096.
  for (int i = 0; i < 17; ++i) {
    std::string line;
    for (int k = 0; k < 125; ++k) line += "a,";
    lines.push_back(line);
  }
  lines.push_back("a]).");
  Session s;
  s.Type(lines);
  ASSERT_EQ(s.host.compileErrors.size(), 1u);
  EXPECT_EQ(s.host.compileErrors[0], "Range Check Error 6: logic statement is too long");
}

TEST(TopLevel, CommandsLookOnlyAtTheFirstToken) {
  Session s;
  // The first token decides, so even a rule with halt as its head requests the halt.
  s.Type("halt :- true.");
  EXPECT_TRUE(s.coding.HaltRequested);

  Session c;
  c.Type(std::vector<std::string>{"p(1).", "clear."});
  EXPECT_EQ(c.host.output, "-- Initialization is done --\n** yes\n");
  EXPECT_EQ(c.engine.FindPredicate("p", 1), 0);

  Session q;
  q.Type("consult(myfile).");
  EXPECT_EQ(q.host.output, "Error: The argument is not a QUOTE in Quorvel\n** no\n");
}

TEST(TopLevel, ConsultReportsMissingFilesAndOpenMarks) {
  // The file exists, yet a name with "*" in it is answered as not found, and no loading line is
  // printed.
  TempFile star("p(1).\n", "a*b.prl");
  Session s;
  s.Type("consult('" + star.path() + "').");
  ASSERT_EQ(s.host.compileErrors.size(), 1u);
  EXPECT_EQ(s.host.compileErrors[0],
            "File \"" + star.path() + "\" is not found. Some clauses may not be available");
  EXPECT_EQ(s.host.output, "** no\n");

  TempFile comment("p(1).\n/* never closed\np(2).\n");
  Session c;
  c.coding.ConsultFile(comment.path());
  EXPECT_EQ(c.host.output, "** Loading file " + comment.path() + "\n** no\n");
  ASSERT_EQ(c.host.compileErrors.size(), 1u);
  EXPECT_EQ(c.host.compileErrors[0], comment.path() + " Error: Comment ending mark \"*/\" is missing ");
}

TEST(TopLevel, ConsultedClausesLinkIntoChains) {
  TempFile file(
      "% a comment line\n"
      "p(1).\n"
      "p(2) :-\n"
      "\n"          // an empty line breaks the clause: reported, and
      "  q.\n"      // nothing of it is stored, this line neither
      "p(3).\n"
      "p(4) :- foo bar baz.\n"
      "p(5) :-\n"
      "  /* a comment\n"
      "\n"          // inside a block comment an empty line does no harm
      "  */ true.\n"
      "r(X) :-\n  p(X).\n");
  Session s;
  s.Type("consult(\"" + file.path() + "\").");
  EXPECT_EQ(s.host.compileErrors,
            (std::vector<std::string>{"Error: an empty line inside a clause", "Error: parentheses are needed"}));
  EXPECT_EQ(s.host.errorPlaces, (std::vector<std::string>{file.path() + ":4", file.path() + ":7"}));
  EXPECT_EQ(ChainOps(s.engine, "p", 1), (std::vector<std::string>{"try", "retry", "trust"}));
  EXPECT_EQ(ChainOps(s.engine, "r", 1), (std::vector<std::string>{"allocate"}));
  EXPECT_EQ(s.engine.FindPredicate("q", 0), 0);
  s.Type("?- p(X).");
  EXPECT_NE(s.host.output.find("X = 1\n** yes\n\nX = 3\n** yes\n\nX = 5\n** yes\n"), std::string::npos)
      << s.host.output;
  EXPECT_EQ(s.host.errorPlaces.size(), 2u);
}

TEST(TopLevel, InputEndingInsideAClauseIsReported) {
  // One text stops inside an argument, the other right after ":-". In both, p(1) is complete and
  // stays stored as the only clause.
  for (const char* text : {"p(1).\np(2", "p(1).\np(2) :-\n"}) {
    TempFile file(text);
    Session s;
    s.coding.ConsultFile(file.path());
    EXPECT_EQ(s.host.compileErrors, (std::vector<std::string>{file.path() + " Error: the last clause is not finished "}));
    EXPECT_EQ(s.host.output, "** Loading file " + file.path() + "\n** no\n");
    EXPECT_EQ(ChainOps(s.engine, "p", 1), (std::vector<std::string>{"allocate"}));
  }
  Session s;
  // Typed input is reported under "Input" where a file would give its name. The unfinished text is
  // dropped, so the query that follows is not read as its continuation.
  s.Type({"p(1).", "p(2) :-"});
  EXPECT_EQ(s.host.compileErrors, (std::vector<std::string>{"Input Error: the last clause is not finished "}));
  s.Type("?- p(X).");
  EXPECT_EQ(s.host.output, "\nX = 1\n** yes\n");
}

TEST(TopLevel, BadInputFilesAreRefusedAndLoseNothing) {
  // The length is given because a string built from the bare literal would end at the NUL byte.
  TempFile nul(std::string("q(1).\0\n", 7));
  TempFile empty("");
  // A lone \xe9 is not valid UTF-8, but such a file is still consulted without an error.
  TempFile latin("q('caf\xe9').\n");
  const std::string folder = std::filesystem::path(nul.path()).parent_path().string();
  struct Case {
    std::string path, error;
  };
  const Case cases[] = {
      {folder, "Error: \"" + folder + "\" is a directory, not a file"},
      {"/dev/null", "Error: \"/dev/null\" is not a regular file"},
      {nul.path(), "Error: \"" + nul.path() + "\" is not a text file (it holds NUL bytes)"},
      {folder + "/none.prl", "File \"" + folder + "/none.prl\" is not found. Some clauses may not be available"},
      {empty.path(), ""},
      {latin.path(), ""},
  };
  for (const Case& c : cases) {
    Session s;
    s.Type("p(1).");
    s.Type("consult('" + c.path + "').");
    EXPECT_EQ(s.LastError(), c.error) << c.path;
    // Drops what the consult printed, so that only the answer from the clause typed before it is
    // compared.
    s.host.output.clear();
    s.Type("?- p(X).");
    EXPECT_EQ(s.host.output, "\nX = 1\n** yes\n") << c.path;
  }
}

TEST(TopLevel, ConsultsThatWouldNestWithoutEndAreRefused) {
  TempFile self("a(1).\nconsult(\"self.prl\").\nb(1).\n", "self.prl");
  const std::filesystem::path folder = std::filesystem::path(self.path()).parent_path();
  std::ofstream(folder / "one.prl") << "c(1).\nconsult(\"two.prl\").\n";
  std::ofstream(folder / "two.prl") << "d(1).\nconsult(\"one.prl\").\n";
  // a chain deeper than the limit: deep0.prl consults deep1.prl, and so on
  for (int k = 0; k < 70; ++k)
    std::ofstream(folder / ("deep" + std::to_string(k) + ".prl"))
        << "e(" << k << ").\nconsult(\"deep" << k + 1 << ".prl\").\n";
  // The files name each other by relative paths, so the test has to run from inside their folder.
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(folder);
  struct Case {
    const char* file;
    const char* error;
    const char* query;
    const char* answer;
  };
  // In the first two rows, b(1) and d(1) can be asked for because only the repeated consult is
  // refused, not the file that holds it. In the third, deep0 to deep63 are 64 nested files, so
  // deep64 is refused and e(63) is the last fact stored.
  const Case cases[] = {
      {"self.prl", "Error: \"self.prl\" is being consulted already; it is not consulted again inside itself",
       "?- a(X), b(Y).", "\n\nX = 1\nY = 1\n** yes\n"},
      {"one.prl", "Error: \"one.prl\" is being consulted already; it is not consulted again inside itself",
       "?- c(X), d(Y).", "\n\nX = 1\nY = 1\n** yes\n"},
      {"deep0.prl", "Error: \"deep64.prl\" is not consulted: consults are nested more than 64 deep",
       "?- e(63).", "\n\n** yes\n"},
  };
  for (const Case& c : cases) {
    Session s;
    s.Type(std::string("consult('") + c.file + "').");
    EXPECT_EQ(s.host.compileErrors, std::vector<std::string>{c.error}) << c.file;
    s.host.output.clear();
    s.Type(c.query);
    EXPECT_EQ(s.host.output, c.answer) << c.file;
  }
  // Goes back before the folder is deleted and other tests run. The loop uses EXPECT, not ASSERT,
  // because a failed ASSERT would return before this line.
  std::filesystem::current_path(cwd);
}

TEST(TopLevel, ConsultedFilesGiveOneErrorPerClauseWithItsPlace) {
  struct Case {
    const char* text;
    std::vector<std::string> errors;  // each message after the file's name and line
    const char* query;
    const char* answer;
  };
  // Lines of a quoted text are joined with "\r\n" although the file has "\n". An unclosed quote
  // and an unfinished clause are reported at the line where they begin, here 2, not at the end of
  // the file; an empty argument is reported at its own line.
  const Case cases[] = {
      // lines inside a quoted text are neither empty lines nor comment lines
      {"p(\"one\ntwo\n\n% three\nfour\").\nq(1).\n", {}, "?- p(X), print(X).",
       "\"one\r\ntwo\r\n\r\n% three\r\nfour\"\nX = \"one\r\ntwo\r\n\r\n% three\r\nfour\"\n** yes\n"},
      {"q(1).\np('one\ntwo\n\nq(2).\n", {":2: Error: Single Quote ending mark is missing "}, "?- q(X).",
       "\nX = 1\n** yes\n"},
      // one error for a broken clause, however many lines follow it
      {"p(X, Y) :-\n  q(X,, Y),\n  r(Y),\n  s(X).\nq(1).\n", {":2: Error: empty argument"}, "?- q(X).",
       "\nX = 1\n** yes\n"},
      {"p :- a $ b,\n  c,\n  d.\nq(1).\n", {":1: Error: parentheses are needed"}, "?- q(X).", "\nX = 1\n** yes\n"},
      {"q(1).\np :-\n  r,\n", {":2: Error: the last clause is not finished "}, "?- q(X).", "\nX = 1\n** yes\n"},
  };
  for (const Case& c : cases) {
    TempFile file(c.text);
    Session s;
    s.coding.ConsultFile(file.path());
    std::vector<std::string> errors;
    // Some messages start with the file's name and some do not. The name is cut from both message
    // and place, and a leading space is ensured, so either form ends up like ":2: Error: empty
    // argument".
    for (size_t k = 0; k < s.host.compileErrors.size(); ++k) {
      std::string message = s.host.compileErrors[k];
      if (message.rfind(file.path(), 0) == 0) message = message.substr(file.path().size());
      if (message.rfind(' ', 0) != 0) message = " " + message;
      errors.push_back(s.host.errorPlaces[k].substr(file.path().size()) + ":" + message);
    }
    EXPECT_EQ(errors, c.errors) << c.text;
    s.host.output.clear();
    s.Type(c.query);
    EXPECT_EQ(s.host.output, c.answer) << c.text;
  }
  Session s;
  s.Type("consult(\"\").");
  EXPECT_EQ(s.LastError(), "File \"\" is not found. Some clauses may not be available");
}

// A host on which writing a given text runs out of memory, once.
struct ExhaustingHost : testing::TestHost {
  bool armed = true;
  void WriteOutput(int lineEnds, const std::string& text) override {
    if (armed && text.find("boom") != std::string::npos) {
      // Cleared before the throw, so a later attempt to write goes through.
      armed = false;
      throw std::bad_alloc();
    }
    TestHost::WriteOutput(lineEnds, text);
  }
};

TEST(TopLevel, MemoryRunningOutInARunStopsItAndTheConsoleGoesOn) {
  testing::BasicSession<ExhaustingHost> s;
  // The exception leaves WriteOutput in the middle of the query. It must end only that run: p(1)
  // stays, and the same session then takes q(2) and answers from both.
  s.Type({"p(1).", "?- p(X), print(boom), nl."});
  EXPECT_EQ(s.host.runErrors, std::vector<std::string>{"-- Out of memory: the run was stopped --"});
  s.host.output.clear();
  s.Type({"q(2).", "?- p(X), q(Y)."});
  EXPECT_EQ(s.host.output, "\n\nX = 1\nY = 2\n** yes\n");
  EXPECT_EQ(s.host.runErrors.size(), 1u);
}

TEST(TopLevel, EchoedInputShowsControlCharactersEscaped) {
  Session s;
  // The literal is split because "\xa9b1" would be read as one long hex escape. Control characters
  // and the stray \xFF come out escaped, while the valid UTF-8 pair \xc3\xa9 is left as it is.
  s.Type("a\x1b]0;x\x07\t\xff\xc3\xa9" "b1.5 .");
  EXPECT_EQ(s.LastError(), "Error: Name of atom contains a dot in a\\x1B]0;x\\x07\\t\\xFF\xc3\xa9" "b1");
}

TEST(TopLevel, SentencesSpanLinesAndKeepTheirText) {
  Session s;
  s.Type({"foo(X) :-   % the head", "   bar(X),", "   baz(X).", "?- foo(X)."});
  int32_t first = s.engine.FindPredicate("foo", 1);
  ASSERT_NE(first, 0);
  // The stored source has lost the comment and the indentation but keeps one line per input line.
  EXPECT_EQ(s.engine.ReadTerm(first).source, "foo(X) :-\r\nbar(X),\r\nbaz(X).\r\n");
  EXPECT_EQ(s.host.output, "\n** no\n");
  EXPECT_TRUE(s.host.compileErrors.empty());
}

TEST(TopLevel, DirectivesRunSilently) {
  Session s;
  s.Type({"p(a).", ":- p(X).", "?- p(X)."});
  // ":-" runs the same goal as "?-" but prints no answer, so only one answer appears.
  EXPECT_EQ(s.host.output, "\nX = a\n** yes\n");
}

TEST(TopLevel, AbandonedClauseLeavesThePredicateIntact) {
  Session s;
  s.Type("p(1).");
  s.Type("p(2) :- q((a).");  // error after the head was compiled
  s.Type("p(3).");
  // Two cells, for p(1) and p(3): the head compiled for p(2) was never linked in.
  EXPECT_EQ(ChainOps(s.engine, "p", 1), (std::vector<std::string>{"try", "trust"}));
  s.Type("?- p(X).");
  EXPECT_EQ(s.host.output, "\nX = 1\n** yes\n\nX = 3\n** yes\n");
}

TEST(TopLevel, LayoutClauseText) {
  // Breaks come after the commas and semicolons between goals, not after the comma in foo(X, Y),
  // and the dot inside the quotes does not end the clause. The first goal stays on the line of the
  // head.
  auto lines = TCoding::LayoutClauseText("foo(X, Y) :- bar(X), /* c */ baz(Y) ; % note\n  qux(\"a.b\").");
  std::vector<std::string> trimmed;
  // Each line is copied and trimmed, so the test fixes where lines break but not how they are
  // indented or ended.
  for (auto l : lines) {
    while (!l.empty() && (l.back() == '\r' || l.back() == '\n' || l.back() == ' ')) l.pop_back();
    while (!l.empty() && l.front() == ' ') l.erase(0, 1);
    if (!l.empty()) trimmed.push_back(l);
  }
  EXPECT_EQ(trimmed, (std::vector<std::string>{"foo(X, Y) :- bar(X),", "baz(Y) ;", "qux(\"a.b\")."}));
}

}  // namespace
}  // namespace quorvel
