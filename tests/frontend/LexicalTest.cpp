/*
 * Feeds single lines to the tokenizer and compares the {kind, text} tokens it leaves behind. A
 * line goes into coding.Line, Tokenize() reads it, and the result lies in Tokens from slot 1 on,
 * TokenCount long. An open quote or block comment carries over to the next line, so the table
 * tests take a fresh session per row, while the tests about continuation send several lines
 * through the fixture's session in order. For a refused line, the false result and the host's last
 * error are checked.
 */
#include <gtest/gtest.h>
#include "TestHost.h"

#include <ostream>
#include <string>
#include <vector>

#include "Messages.h"

namespace quorvel {

// GoogleTest finds this by argument-dependent lookup, so it stays in the same namespace as Token
// and outside the unnamed one below.
void PrintTo(const Token& t, std::ostream* os) { *os << t.kind << " \"" << t.text << "\""; }

namespace {

using Tokens = std::vector<Token>;

class LexicalTest : public ::testing::Test {
 protected:
  testing::Session s;

  bool Tokenize(const std::string& line) {
    s.coding.Line = line;
    return s.coding.Tokenize();
  }
  // Slots past TokenCount may still hold tokens of an earlier, longer line, so the copy stops
  // there; slot 0 is not part of a line.
  Tokens Read() const {
    return Tokens(s.coding.Tokens.begin() + 1, s.coding.Tokens.begin() + 1 + s.coding.TokenCount);
  }
};

struct LineCase {
  const char* line;
  Tokens tokens;
};

// Marks such as "(" have their character code as kind (40), while operators such as "=" share kind
// 11 with atoms, and names starting with a capital or an underscore get 10. The longest operator
// wins, and "<=" is none, so it splits into "<" and "=". 0'a becomes the number 97. The
// forty-letter name is cut to its first 32 characters.
const LineCase LineCases[] = {
    {"foo(X, bar).\r\n",
     {{11, "foo"}, {40, "("}, {10, "X"}, {44, ","}, {11, "bar"}, {41, ")"}, {46, "."}}},
    {"foo (X).\r\n", {{11, "foo"}, {32, " "}, {40, "("}, {10, "X"}, {41, ")"}, {46, "."}}},
    {"foo :- bar.\r\n", {{11, "foo"}, {58, ":-"}, {11, "bar"}, {46, "."}}},
    // A sign belongs to the number unless a term ends just before it.
    {"X is 3-1.\r\n", {{10, "X"}, {11, "is"}, {12, "3"}, {11, "-"}, {12, "1"}, {46, "."}}},
    {"X is -1.\r\n", {{10, "X"}, {11, "is"}, {11, "-"}, {12, "1"}, {46, "."}}},
    {"f(-1).\r\n", {{11, "f"}, {40, "("}, {12, "-1"}, {41, ")"}, {46, "."}}},
    {"[+2,-3|T]-4\r\n",
     {{91, "["}, {12, "+2"}, {44, ","}, {12, "-3"}, {124, "|"}, {10, "T"}, {93, "]"},
      {11, "-"}, {12, "4"}}},
    {"f(X)+1 - 2\r\n", {{11, "f"}, {40, "("}, {10, "X"}, {41, ")"}, {11, "+"}, {12, "1"},
                        {11, "-"}, {12, "2"}}},
    {"1.5e10, 2E-3, 3e+2, 0.25\r\n",
     {{12, "1.5e10"}, {44, ","}, {12, "2E-3"}, {44, ","}, {12, "3e+2"}, {44, ","},
      {12, "0.25"}}},
    {"X = 1e+.\r\n", {{10, "X"}, {11, "="}, {11, "non_convertible_number"}, {46, "."}}},
    {"X = 1e- .\r\n", {{10, "X"}, {11, "="}, {11, "non_convertible_number"}, {46, "."}}},
    {"X = 1e999.\r\n", {{10, "X"}, {11, "="}, {11, "non_convertible_number"}, {46, "."}}},
    {"1e5x\r\n", {{12, "1e5"}, {11, "x"}, {32, " "}}},
    {"?- a -> b ; c =.. d == e =< f >= g\r\n",
     {{63, "?-"}, {11, "a"}, {45, "->"}, {11, "b"}, {59, ";"}, {11, "c"}, {11, "=.."},
      {11, "d"}, {11, "=="}, {11, "e"}, {11, "=<"}, {11, "f"}, {11, ">="}, {11, "g"},
      {32, " "}}},
    {"\\== \\= \\ \\+ = > ? : / * ! # $ & < ^ { } ~ @ `\r\n",
     {{11, "\\=="}, {11, "\\="}, {11, "\\"}, {11, "\\+"}, {11, "="}, {11, ">"},
      {11, "?"}, {11, ":"}, {11, "/"}, {11, "*"}, {11, "!"}, {11, "#"}, {11, "$"},
      {11, "&"}, {11, "<"}, {11, "^"}, {11, "{"}, {11, "}"}, {11, "~"}, {11, "@"},
      {11, "`"}}},
    {"<= =:= // **\r\n", {{11, "<"}, {11, "="}, {11, "=:="}, {11, "//"}, {11, "**"}}},
    // the standard operators and character codes
    {"=\\= @< @> @=< @>= << >> /\\ \\/ --> 0'a 0' 0''' 0'\\n\r\n",
     {{11, "=\\="}, {11, "@<"}, {11, "@>"}, {11, "@=<"}, {11, "@>="}, {11, "<<"}, {11, ">>"}, {11, "/\\"},
      {11, "\\/"}, {11, "-->"}, {12, "97"}, {12, "32"}, {12, "39"}, {12, "10"}}},
    // An atom at the end of a line gets a space mark, except right after "?-".
    {"foo\r\n", {{11, "foo"}, {32, " "}}},
    {"foo", {{11, "foo"}, {32, " "}}},
    {"?- foo\r\n", {{63, "?-"}, {11, "foo"}}},
    {"X\r\n", {{10, "X"}}},
    {"foo % note\r\n", {{11, "foo"}}},
    {"a. % note\r\n", {{11, "a"}, {46, "."}}},
    {"% only a note\r\n", {}},
    {"\r\n", {}},
    {"a /* note */ b.\r\n", {{11, "a"}, {11, "b"}, {46, "."}}},
    {"a/*/b*/.\r\n", {{11, "a"}, {46, "."}}},
    {"Abcdefghijklmnopqrstuvwxyzabcdefghijklmn.\r\n",
     {{10, "Abcdefghijklmnopqrstuvwxyzabcdef"}, {46, "."}}},
    {"_x1 x_Y2 _\r\n", {{10, "_x1"}, {11, "x_Y2"}, {10, "_"}}},
    // Tabs and other control characters make no token.
    {"\tfoo(\tX,\t\tY) :-\tbar.\t\r\n",
     {{11, "foo"}, {40, "("}, {10, "X"}, {44, ","}, {10, "Y"}, {41, ")"}, {58, ":-"},
      {11, "bar"}, {46, "."}}},
    {"foo\tbar\x7f" "baz.\r\n", {{11, "foobarbaz"}, {46, "."}}},
    {"X = 1\t2.\r\n", {{10, "X"}, {11, "="}, {12, "12"}, {46, "."}}},
    // A control character before a token of its own ends the name like a blank.
    {"foo\t(X).\r\n", {{11, "foo"}, {32, " "}, {40, "("}, {10, "X"}, {41, ")"}, {46, "."}}},
    {"foo\t,Y\t|\r\n", {{11, "foo"}, {44, ","}, {10, "Y"}, {124, "|"}}},
    {"foo\t'a'.\r\n", {{11, "foo"}, {39, "1"}, {46, "."}}},
    // The file name of consult may hold unquoted dots.
    {"consult(my.file.pl).\r\n",
     {{11, "consult"}, {40, "("}, {11, "my"}, {46, "."}, {11, "file"}, {46, "."}, {11, "pl"},
      {41, ")"}, {46, "."}}},
    {"reconsult(f). ignored\r\n",
     {{11, "reconsult"}, {40, "("}, {11, "f"}, {41, ")"}, {46, "."}}},
};

TEST_F(LexicalTest, SplitsLinesIntoTokens) {
  for (const auto& c : LineCases) {
    testing::Session fresh;
    fresh.coding.Line = c.line;
    ASSERT_TRUE(fresh.coding.Tokenize()) << c.line;
    Tokens got(fresh.coding.Tokens.begin() + 1,
               fresh.coding.Tokens.begin() + 1 + fresh.coding.TokenCount);
    EXPECT_EQ(got, c.tokens) << c.line;
    EXPECT_TRUE(fresh.host.compileErrors.empty()) << c.line;
  }
}

// A number longer than 32 characters is cut only if the cut text still has the right value and
// does not end in a dot. Thirty ones and ".56789" become thirty ones and ".5", exactly 32
// characters. With 31 digits the cut would end in the dot, so the value is written out in exponent
// form instead, as it is when cutting would damage an exponent.
TEST_F(LexicalTest, NumberTextKeepsTheValueWithinThirtyTwoCharacters) {
  const std::string d30(30, '1'), d31(31, '2'), d32(32, '3');
  struct Case {
    std::string line, text;
  } cases[] = {
      {d32 + ".", d32},
      {d30 + ".56789.", d30 + ".5"},
      // where the cut text would lose a digit that counts, or need a dot at its end: the value
      {d31 + ".5.", "2.222222222222222e+30"},
      {"-" + d30 + ".5.", "-1.111111111111111e+29"},
      {"0.0000000000000000000000000000000000000012345.", "1.2345e-39"},
      {"0.00000000000000000000000000000012345.", "1.2345e-31"},
      {"3.14159265358979323846264338327950288.", "3.141592653589793238462643383279"},
      {"1" + std::string(39, '0') + ".", "1e+39"},
      {d32 + ".5.", "3.3333333333333334e+31"},
      {"1.00000000000000000000000000000e10.", "1e+10"},
  };
  for (const auto& c : cases) {
    testing::Session fresh;
    fresh.coding.Line = c.line;
    ASSERT_TRUE(fresh.coding.Tokenize()) << c.line;
    // One number and the end mark: the last dot of the line must not be taken into the number.
    ASSERT_EQ(fresh.coding.TokenCount, 2) << c.line;
    EXPECT_EQ(fresh.coding.Tokens[1], (Token{12, c.text})) << c.line;
  }
}

// A quoted token carries its index in the string table, not its text. Both quote kinds count
// through one table from 1, and an empty text takes an entry too. A doubled quote stands for one,
// and the other kind of quote is plain text.
TEST_F(LexicalTest, QuotedTextGoesToTheQuotedStringTable) {
  ASSERT_TRUE(Tokenize("X = 'it''s', Y = \"say \"\"hi\"\"\", Z = '', W = 'a\"b'.\r\n"));
  EXPECT_EQ(Read(), (Tokens{{10, "X"}, {11, "="}, {39, "1"}, {44, ","}, {10, "Y"}, {11, "="},
                            {34, "2"}, {44, ","}, {10, "Z"}, {11, "="}, {39, "3"}, {44, ","},
                            {10, "W"}, {11, "="}, {39, "4"}, {46, "."}}));
  EXPECT_EQ(s.engine.QuotedText(1), "it's");
  EXPECT_EQ(s.engine.QuotedText(2), "say \"hi\"");
  EXPECT_EQ(s.engine.QuotedText(3), "");
  EXPECT_EQ(s.engine.QuotedText(4), "a\"b");
  EXPECT_FALSE(s.coding.InSingleQuote || s.coding.InDoubleQuote);
}

TEST_F(LexicalTest, QuotedTextAndCommentsContinueOverLineEnds) {
  // The token is made on the line that opens the quote; the closing line only completes the table
  // entry, which keeps the line end and the "%".
  ASSERT_TRUE(Tokenize("X = 'ab % c\r\n"));
  EXPECT_EQ(Read(), (Tokens{{10, "X"}, {11, "="}, {39, "1"}}));
  EXPECT_TRUE(s.coding.InSingleQuote);
  ASSERT_TRUE(Tokenize("d', /* note\r\n"));
  EXPECT_EQ(Read(), (Tokens{{44, ","}}));
  EXPECT_FALSE(s.coding.InSingleQuote);
  EXPECT_TRUE(s.coding.InComment);
  EXPECT_EQ(s.engine.QuotedText(1), "ab % c\r\nd");

  ASSERT_TRUE(Tokenize("still a 'note' */ Y = \"e"));  // a queued line: no line end
  // Index 2 shows that the quotes inside the comment made no table entry.
  EXPECT_EQ(Read(), (Tokens{{10, "Y"}, {11, "="}, {34, "2"}}));
  ASSERT_TRUE(Tokenize("f\"."));
  EXPECT_EQ(Read(), (Tokens{{46, "."}}));
  EXPECT_EQ(s.engine.QuotedText(2), "ef");
  EXPECT_FALSE(s.coding.InComment || s.coding.InDoubleQuote);
}

TEST_F(LexicalTest, OverwritesSlotsLineByLineAndLeavesSlotZero) {
  ASSERT_TRUE(Tokenize("a, b, c, d\r\n"));
  ASSERT_TRUE(Tokenize("e.\r\n"));
  EXPECT_EQ(Read(), (Tokens{{11, "e"}, {46, "."}}));
  EXPECT_EQ(s.coding.Tokens[0], (Token{0, "%"}));
  // Slot 3 is left from the first line (a, comma, b), because the shorter second line overwrites
  // only slots 1 and 2.
  EXPECT_EQ(s.coding.Tokens[3], (Token{11, "b"}));
}

TEST_F(LexicalTest, EmptyLineEndsInputWithoutMessage) {
  // An empty string means the end of input; a blank line still has its "\r\n" and succeeds with no
  // tokens.
  EXPECT_FALSE(Tokenize(""));
  EXPECT_TRUE(s.host.compileErrors.empty());
}

TEST_F(LexicalTest, LineLengthAndTokenCountLimits) {
  // The limit of 254 characters includes the line end: 252 + 2 fits, 253 + 2 does not.
  EXPECT_TRUE(Tokenize(std::string(252, 'a') + "\r\n"));
  EXPECT_TRUE(Tokenize(std::string(254, '(')));
  EXPECT_EQ(s.coding.TokenCount, 254);

  EXPECT_FALSE(Tokenize(std::string(253, 'a') + "\r\n"));
  EXPECT_EQ(s.LastError(), MessageText(Msg::LineTooLong, 254));

  testing::Session full;
  // These 254 characters pass the length check, but the atom at the end adds a space mark: 253 + 1
  // + 1 = 255 tokens, one too many.
  full.coding.Line = std::string(253, '(') + "a";
  EXPECT_FALSE(full.coding.Tokenize());
  EXPECT_EQ(full.LastError(), MessageText(Msg::TooManyTokens));
}

TEST_F(LexicalTest, ReportsErrorsWithTheTextReadBeforeThem) {
  struct Case {
    const char* line;
    Msg message;
    const char* before;
  } cases[] = {
      {"X = 12abc.\r\n", Msg::DigitsBeforeName, "X = 12"},
      {"X = 1.5_.\r\n", Msg::DigitsBeforeName, "X = 1.5"},
      {"X = 1e.\r\n", Msg::DigitsBeforeName, "X = 1"},
      {"ab1.5 .\r\n", Msg::DotInName, "ab1"},
      {"f(X1.2).\r\n", Msg::DotInName, "f(X1"},
      {"a :- b. c.\r\n", Msg::ExtraAfterEnd, "a :- b. "},
      {"a.b", Msg::ExtraAfterEnd, "a."},
      {"a */ b.\r\n", Msg::MissingCommentStart, "a "},
  };
  for (const auto& c : cases) {
    testing::Session fresh;
    fresh.coding.Line = c.line;
    EXPECT_FALSE(fresh.coding.Tokenize()) << c.line;
    // The message ends with the input up to the point of failure, so these rows also pin where
    // reading stops: "X = 1e." fails after the 1.
    EXPECT_EQ(fresh.LastError(), std::string(MessageText(c.message)) + " in " + c.before)
        << c.line;
  }
}

TEST_F(LexicalTest, NamesEndingInDigitsBeforeTheEndMarkAreFine) {
  // The dot after X2 ends the clause because no digit follows it, unlike in "X1.2".
  ASSERT_TRUE(Tokenize("p :- q1, X2.\r\n"));
  EXPECT_EQ(Read(), (Tokens{{11, "p"}, {58, ":-"}, {11, "q1"}, {44, ","}, {10, "X2"}, {46, "."}}));
}

}  // namespace
}  // namespace quorvel
