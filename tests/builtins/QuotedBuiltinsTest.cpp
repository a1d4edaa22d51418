/*
 * Checks the built-ins that convert and compare quoted texts, in two ways. Most tests type a query
 * into a new session and compare all the host printed, so an expected string holds both the
 * binding and the closing yes or no. The last test calls the built-ins directly on cells, because
 * a printed answer cannot show which entry of the quoted string table a result refers to.
 */
#include <gtest/gtest.h>

#include "TestHost.h"
#include "builtins/Arithmetic.h"
#include "builtins/BuiltinFamilies.h"

namespace quorvel {
namespace {

using testing::Session;

// Also the expected answer for arguments of the wrong kind: such calls fail, they do not print a
// message here.
const std::string No = "\n** no\n";

std::string Output(const std::string& query) {
  Session s;
  s.Type(query);
  return s.host.output;
}

struct Case {
  std::string query, output;  // output "" stands for a success without variables
};

// An empty expectation is swapped for the bare success text, so a row cannot ask for no output at
// all.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(Output(c.query), c.output.empty() ? "\n\n** yes\n" : c.output) << c.query;
}

// The mode is not truncated: 2 gives double quotes, while 0, 1 and 2.5 give single quotes. The
// result argument has to be unbound; even "abc", the very text that would be produced, fails.
TEST(QuotedBuiltins, Converttoquote) {
  Check({
      {"?- converttoquote(abc, 2, S).", "\nS = \"abc\"\n** yes\n"},
      {"?- converttoquote(abc, 1, S).", "\nS = 'abc'\n** yes\n"},
      {"?- converttoquote(abc, 2.5, S).", "\nS = 'abc'\n** yes\n"},
      {"?- converttoquote(12.5, 2, S).", "\nS = \"12.5\"\n** yes\n"},
      {"?- converttoquote(1.50, 1, S).", "\nS = '1.50'\n** yes\n"},  // the number's text as written
      {"?- converttoquote('it''s', 2, S).", "\nS = \"it's\"\n** yes\n"},
      {"?- converttoquote(\"x\", 0, S).", "\nS = 'x'\n** yes\n"},
      {"?- converttoquote(f(x), 2, S).", No},
      {"?- converttoquote(abc, two, S).", No},
      {"?- converttoquote(abc, 2, \"abc\").", No},
      {"?- converttoquote(X, 2, S).", No},
  });
}

// The code is truncated, so 97.9 counts as 97 and gives 'a'. Both 0 and 256 lie outside the range,
// and a bound result fails even if it is the right character.
TEST(QuotedBuiltins, EscapeChr) {
  Check({
      {"?- escapeChr(65, S).", "\nS = 'A'\n** yes\n"},
      {"?- escapeChr(97.9, S).", "\nS = 'a'\n** yes\n"},
      {"?- escapeChr(39, S).", "\nS = ''''\n** yes\n"},
      {"?- escapeChr(0, S).", No},
      {"?- escapeChr(256, S).", No},
      {"?- escapeChr(a, S).", No},
      {"?- escapeChr(65, 'A').", No},
  });
}

// Whichever side is unbound gets the text of the other. With both bound the comparison is exact,
// so 'abc' and "ABC" fail.
TEST(QuotedBuiltins, SQuoteXdQuote) {
  Check({
      {"?- sQuoteXdQuote('abc', D).", "\nD = \"abc\"\n** yes\n"},
      {"?- sQuoteXdQuote(S, \"abc\").", "\nS = 'abc'\n** yes\n"},
      {"?- sQuoteXdQuote('abc', \"abc\").", ""},
      {"?- sQuoteXdQuote('abc', \"ABC\").", No},
      {"?- sQuoteXdQuote('abc', abc).", No},
      {"?- sQuoteXdQuote(abc, \"abc\").", No},
      // kinds outside the conversion table
      {"?- sQuoteXdQuote(S, D).", No},
      {"?- sQuoteXdQuote(\"abc\", D).", No},
      {"?- sQuoteXdQuote(S, 'abc').", No},
      {"?- sQuoteXdQuote('abc', 'abc').", No},
  });
}

// A second argument that is an atom must match the kind. A number or a structure there is ignored
// and the query succeeds.
TEST(QuotedBuiltins, IsQuote) {
  Check({
      {"?- isQuote(\"x\", K).", "\nK = dq\n** yes\n"},
      {"?- isQuote('x', K).", "\nK = sq\n** yes\n"},
      {"?- isQuote(\"x\", dq).", ""},
      {"?- isQuote(\"x\", sq).", No},
      {"?- isQuote(\"x\", 5).", ""},
      {"?- isQuote(\"x\", f(k)).", ""},
      {"?- isQuote(x, K).", No},
      {"?- isQuote(S, K).", No},
  });
}

TEST(QuotedBuiltins, Atomic2SQ) {
  Check({
      {"?- atomic2SQ(abc, S).", "\nS = 'abc'\n** yes\n"},
      {"?- atomic2SQ(2.50, S).", "\nS = '2.50'\n** yes\n"},
      {"?- atomic2SQ(abc, 'ABC').", ""},  // single-quoted texts unify regardless of case
      {"?- atomic2SQ(abc, xyz).", No},
      {"?- atomic2SQ(\"abc\", S).", No},
      {"?- atomic2SQ(f(x), S).", No},
  });
}

// With yes the case counts: a (97) sorts after A (65), hence 1. Two numbers compare by value, so
// 10 is above 9, but one quoted operand turns both into texts.
TEST(QuotedBuiltins, CompareStr) {
  Check({
      {"?- compareStr(yes, abc, 'ABC', R).", "\nR = 1\n** yes\n"},
      {"?- compareStr(no, abc, 'ABC', R).", "\nR = 0\n** yes\n"},
      {"?- compareStr(yes, 10, 9, R).", "\nR = 1\n** yes\n"},
      {"?- compareStr(yes, '10', 9, R).", "\nR = -1\n** yes\n"},  // texts 10 and 9
      {"?- compareStr(yes, 9, 9.0, R).", "\nR = 0\n** yes\n"},
      {"?- compareStr(yes, -2.5, 1, R).", "\nR = -1\n** yes\n"},
      {"?- compareStr(no, \"b\", a, R).", "\nR = 1\n** yes\n"},
      {"?- compareStr(yes, abc, abd, -1).", ""},
      {"?- compareStr(yes, abc, abd, 1).", No},
      {"?- compareStr('yes', abc, abd, R).", No},
      {"?- compareStr(M, abc, abd, R).", No},
      {"?- compareStr(yes, f(x), abd, R).", No},
      {"?- compareStr(yes, abc, [], R).", No},
  });
}

// Runs one built-in directly on argument cells, as the executor would.
BuiltinResult RunBuiltin(TEngine& engine, BuiltinExecutor executor, std::vector<Cell> args) {
  BuiltinContext call{engine};
  call.arity = static_cast<int>(args.size());
  // Arguments are numbered from 1, so args[0] goes to slot 1.
  for (size_t i = 0; i < args.size(); ++i) call.args[i + 1] = args[i];
  return executor(call);
}

// An unbound variable is a REF cell holding its own address. The push lands on H + 1, which is H
// by the time it is returned.
int32_t NewVariable(TEngine& engine) {
  engine.PushHeap(Cell{REF, engine.H + 1});
  return engine.H;
}

TEST(QuotedBuiltins, ConversionsShareTheTableEntry) {
  Session s;
  TEngine& e = s.engine;
  int32_t n = e.NewQuotedString();
  e.AppendQuotedText(n, "abc");
  // Taken before the conversions, to show that none of them adds an entry.
  int32_t count = e.QuotedCount();

  int32_t d = NewVariable(e);
  ASSERT_EQ(RunBuiltin(e, BuiltinSQuoteXdQuote, {Cell{SSTR, n}, Cell{REF, d}}), BuiltinResult::Succeed);
  EXPECT_EQ(e.DerefCell(Cell{REF, d}), (Cell{DSTR, n}));

  int32_t back = NewVariable(e);
  ASSERT_EQ(RunBuiltin(e, BuiltinSQuoteXdQuote, {Cell{REF, back}, Cell{DSTR, n}}), BuiltinResult::Succeed);
  EXPECT_EQ(e.DerefCell(Cell{REF, back}), (Cell{SSTR, n}));

  int32_t converted = NewVariable(e);
  ASSERT_EQ(RunBuiltin(e, BuiltinConverttoquote, {Cell{SSTR, n}, NumberCell(e, 2), Cell{REF, converted}}),
            BuiltinResult::Succeed);
  // Only the tag differs from the input cell; the index n is the same.
  EXPECT_EQ(e.DerefCell(Cell{REF, converted}), (Cell{DSTR, n}));
  EXPECT_EQ(e.QuotedCount(), count);

  int32_t fresh = NewVariable(e);
  ASSERT_EQ(RunBuiltin(e, BuiltinAtomic2SQ, {Cell{ATOM, e.InternAtom("abc")}, Cell{REF, fresh}}), BuiltinResult::Succeed);
  // An atom has no entry to share, so its text becomes the next one.
  EXPECT_EQ(e.DerefCell(Cell{REF, fresh}), (Cell{SSTR, count + 1}));
  EXPECT_EQ(e.QuotedText(count + 1), "abc");
}

}  // namespace
}  // namespace quorvel
