/*
 * Word strings become token segments that run through StructureCheck and CheckArguments, and the
 * rewritten tokens, bracket groups, arities and reported errors are then compared with expected
 * values. Goal holds one Session: Load fills its segment, Check runs the two passes, and Tokens,
 * Kind, Arity and Error read the result back. Positions are 1-based and refer to the segment after
 * rewriting. A second Load on the same Goal replaces the tokens but keeps the engine and coding
 * state, which some tests rely on. The accepted and rejected tables come first, then the segments
 * at the size limits.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Messages.h"
#include "TestHost.h"

namespace {

using quorvel::Group;
using quorvel::Msg;
using quorvel::MessageText;
using quorvel::Token;
namespace tk = quorvel;

// One token from a word: punctuation by itself, "~" a space mark, "@" an empty
// token, "\"5" and "'5" quoted texts, then variables, numbers and atoms.
Token MakeToken(const std::string& w) {
  // Looked up before the first-character tests below. Symbols missing from it, such as "=" or
  // "=..", fall through to the last line and become atoms, which is how infix operators enter a
  // segment.
  static const std::pair<const char*, uint16_t> punct[] = {
      {"(", tk::TK_OPEN},  {")", tk::TK_CLOSE},     {",", tk::TK_COMMA},       {"->", tk::TK_ARROW},
      {".", tk::TK_END},   {":-", tk::TK_NECK},     {";", tk::TK_SEMICOLON},   {"?-", tk::TK_QUERY},
      {"[", tk::TK_OPEN_LIST}, {"]", tk::TK_CLOSE_LIST}, {"|", tk::TK_BAR}};
  // The whole word must match, so punctuation needs blanks around it in the test strings: "foo ."
  // gives two tokens, while "foo." would give a single atom.
  for (const auto& [text, kind] : punct)
    if (w == text) return Token{kind, w};
  if (w == "~") return Token{tk::TK_SPACE, " "};
  if (w == "@") return Token{};
  // The leading quote mark only selects the kind and is cut off, so "\"5" carries the text 5. That
  // lets a quoted text look like a number while its kind still differs.
  if (w[0] == '"') return Token{tk::TK_DQUOTE, w.substr(1)};
  if (w[0] == '\'') return Token{tk::TK_SQUOTE, w.substr(1)};
  // Only the first character decides, so "iS" is an atom even though it holds a capital.
  if (w[0] == '_' || (w[0] >= 'A' && w[0] <= 'Z')) return Token{tk::TK_VARIABLE, w};
  if (w[0] >= '0' && w[0] <= '9') return Token{tk::TK_NUMBER, w};
  return Token{tk::TK_ATOM, w};
}

// Zero or negative times gives an empty string.
std::string Repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

// A segment together with the session that checks it. Variable numbering and engine flags outlive
// a Load, so a test needing a fresh start makes a new Goal.
struct Goal {
  quorvel::testing::Session s;

  // Segment kinds: a clause head, a body goal after ":-", or a query goal.
  enum Place { Head, Body, Query };

  explicit Goal(const std::string& text, Place place = Head) { Load(text, place); }

  // Splits on blanks and stores from slot 1. Slots past the new length keep older tokens, so
  // SegmentLength alone marks where the goal ends. The text must fit the segment, since n is not
  // compared with a limit here.
  void Load(const std::string& text, Place place = Head) {
    std::istringstream in(text);
    std::string w;
    int n = 0;
    while (in >> w) s.coding.Segment[++n] = MakeToken(w);
    s.coding.SegmentLength = n;
    // Head leaves both flags false. Exactly one of them is set for the other two places.
    s.coding.HasNeck = place == Body;
    s.coding.IsQuery = place == Query;
    s.coding.ErrorShown = false;
    s.coding.ClauseMark = s.engine.GetCodeTop();
    // Emptied so that a count of errors after Check concerns this goal alone.
    s.host.compileErrors.clear();
  }

  // CheckArguments runs only after StructureCheck succeeded, so a goal refused by the first pass
  // cannot collect a second error from the other one.
  bool Check() { return s.coding.StructureCheck() && s.coding.CheckArguments(); }

  // Writes the segment in the notation MakeToken reads, so input and expected output can be
  // compared by eye. Quote marks are not restored: "\"3 ( a ) ." reads back as "3 ( a ) .".
  std::string Tokens() const {
    std::string out;
    for (int i = 1; i <= s.coding.SegmentLength; ++i) {
      const Token& t = s.coding.Segment[i];
      if (i > 1) out += ' ';
      // The kind is tested before the text because a space mark or an empty token would otherwise
      // be invisible in the result.
      out += t.kind == tk::TK_SPACE ? "~" : t.kind == tk::TK_NONE ? "@" : t.text;
    }
    return out;
  }
  uint16_t Kind(int i) const { return s.coding.Segment[i].kind; }
  // Indexed by the position of the opening bracket, not by that of the name before it.
  int Arity(int open) const { return s.coding.GroupArity[open]; }
  std::string Error() const { return s.LastError(); }
};

// Keeps the order of the table, so comparing the string also checks the order in which groups were
// recorded.
std::string Groups(const std::vector<Group>& groups) {
  std::string out;
  for (const Group& g : groups)
    out += "(" + std::to_string(g.open) + "," + std::to_string(g.close) + ")";
  return out;
}

TEST(StructureCheckAccepted, RewritesAndNormalisesSegments) {
  struct Case {
    const char* in;
    Goal::Place place;
    const char* out;
  } cases[] = {
      {"foo .", Goal::Head, "foo ."},
      {"foo :-", Goal::Head, "foo :-"},
      {"bar .", Goal::Body, "bar ."},
      {"X = Y .", Goal::Query, "= ( X , Y ) ."},
      {"X = Y ,", Goal::Body, "= ( X , Y ) ,"},
      {"X is A + 1 .", Goal::Query, "is ( X , A + 1 ) ."},
      {"L =.. [ f , X ] .", Goal::Query, "=.. ( L , [ f , X ] ) ."},
      {"X iS 2 ;", Goal::Body, "iS ( X , 2 ) ;"},
      // The name slot is never split off, even for a symbol.
      {"= ( X , Y ) .", Goal::Query, "= ( X , Y ) ."},
      // Inside the goal a symbol before "(" stands alone before a tuple.
      {"X is - ( Y ) .", Goal::Query, "is ( X , - @ ( Y ) ) ."},
      {"p ( - ( X ) , + ( Y ) , f ( Z ) ) .", Goal::Head,
       "p ( - @ ( X ) , + @ ( Y ) , f ( Z ) ) ."},
      // A name that ended its line keeps a space mark, which is dropped.
      {"foo ~ ,", Goal::Body, "foo ,"},
      {"foo ~ ;", Goal::Body, "foo ;"},
      {"foo ~ :-", Goal::Head, "foo :-"},
      {"\"3 ( a ) .", Goal::Query, "3 ( a ) ."},
      {"write ( \"4 ) .", Goal::Query, "write ( 4 ) ."},
  };
  // A new Goal per case keeps variable numbers and errors of one row out of the next.
  for (const auto& c : cases) {
    Goal g(c.in, c.place);
    EXPECT_TRUE(g.Check()) << c.in << " -> " << g.Error();
    EXPECT_EQ(g.Tokens(), c.out) << c.in;
    EXPECT_TRUE(g.s.host.compileErrors.empty()) << c.in;
  }
}

// Seven tokens become ten. The text alone would not show a wrong kind on an inserted or moved
// token, so the kinds are checked too.
TEST(StructureCheckAccepted, InfixRewriteKinds) {
  Goal g("X == f ( Y ) .", Goal::Query);
  ASSERT_TRUE(g.Check());
  EXPECT_EQ(g.Tokens(), "== ( X , f ( Y ) ) .");
  EXPECT_EQ(g.Kind(1), tk::TK_ATOM);
  EXPECT_EQ(g.Kind(2), tk::TK_OPEN);
  EXPECT_EQ(g.Kind(3), tk::TK_VARIABLE);
  EXPECT_EQ(g.Kind(4), tk::TK_COMMA);
  EXPECT_EQ(g.Kind(9), tk::TK_CLOSE);
  // Positions are those after the rewrite: the brackets of f stood at 4 and 6 and moved to 6 and
  // 8, because a name and "(" now precede X.
  EXPECT_EQ(Groups(g.s.coding.TopGroups), "(2,9)(6,8)");
  EXPECT_EQ(g.Arity(2), 2);
  EXPECT_EQ(g.Arity(6), 1);
}

// The counter runs on over successive goals. Starting again at _1 for the body would make its
// first "_" the same variable as the first one in the head.
TEST(StructureCheckAccepted, AnonymousVariablesAreNumberedPerSentence) {
  Goal g("p ( _ , _ ) :-");
  ASSERT_TRUE(g.Check());
  EXPECT_EQ(g.Tokens(), "p ( _1 , _2 ) :-");
  EXPECT_EQ(g.Kind(3), tk::TK_VARIABLE);
  EXPECT_EQ(g.Kind(5), tk::TK_VARIABLE);

  // Load leaves the counter alone, so this body goal continues with _3 after the head used _1 and
  // _2.
  g.Load("q ( [ _ | _ ] ) .", Goal::Body);
  ASSERT_TRUE(g.Check());
  EXPECT_EQ(g.Tokens(), "q ( [ _3 | _4 ] ) .");

  // After an infix operator too: two "_" never share a variable.
  g.Load("_ = _ ,", Goal::Query);
  ASSERT_TRUE(g.Check());
  EXPECT_EQ(g.Tokens(), "= ( _5 , _6 ) ,");
}

TEST(StructureCheckAccepted, GroupTablesAndArities) {
  Goal g("p ( f ( g ( h ( a ) , b ) ) , [ H | T ] , ( ) , [ ] , x ) .");
  ASSERT_TRUE(g.Check()) << g.Error();
  // Position:  p=1 (=2 f=3 (=4 g=5 (=6 h=7 (=8 a=9 )=10 ,=11 b=12 )=13 )=14 ,=15 [=16
  // H=17 |=18 T=19 ]=20 ,=21 (=22 )=23 ,=24 [=25 ]=26 ,=27 x=28 )=29 .=30
  EXPECT_EQ(Groups(g.s.coding.TopGroups), "(2,29)(4,14)(16,20)(22,23)(25,26)");
  // TopGroups holds the outer groups and those directly inside them, in order of opening. Deeper
  // ones come here in order of closing, so the group of h at 8 precedes the group of g at 6 that
  // encloses it.
  EXPECT_EQ(Groups(g.s.coding.NestedGroups), "(8,10)(6,13)");
  // Separators count for the innermost open group only: the commas at 15, 21, 24 and 27 make five
  // arguments, while the one at 11 belongs to g.
  EXPECT_EQ(g.Arity(2), 5);
  EXPECT_EQ(g.Arity(4), 1);
  EXPECT_EQ(g.Arity(6), 2);
  EXPECT_EQ(g.Arity(8), 1);
  // The bar separates two parts just as a comma does.
  EXPECT_EQ(g.Arity(16), 2);  // [H|T]
  EXPECT_EQ(g.Arity(22), 0);  // ()
  EXPECT_EQ(g.Arity(25), 0);  // []

  g.Load("p ( ) .");
  ASSERT_TRUE(g.Check());
  EXPECT_EQ(g.Arity(2), 0);

  // No group: nothing of a previous goal's arities is left.
  g.Load("foo .");
  ASSERT_TRUE(g.Check());
  EXPECT_TRUE(g.s.coding.TopGroups.empty());
  EXPECT_EQ(g.Arity(2), 0);
}

// The comma at 11 belongs to the group opened at 9, so the group at 6 has two arguments, b and the
// inner pair. The space mark keeps slot 2, which is why the first group opens at 3.
TEST(StructureCheckAccepted, SecondOuterGroupDoesNotCountInnerCommas) {
  Goal g("foo ~ ( a ) ( b , ( c , d ) ) ,", Goal::Body);
  ASSERT_TRUE(g.Check()) << g.Error();
  EXPECT_EQ(Groups(g.s.coding.TopGroups), "(3,5)(6,14)(9,13)");
  EXPECT_EQ(g.Arity(3), 1);
  EXPECT_EQ(g.Arity(6), 2);
  EXPECT_EQ(g.Arity(9), 2);
}

// The same tokens pass as a body goal and fail as a query goal. The mark stays in the segment
// here, unlike the one before a closing "," or ":-".
TEST(StructureCheckAccepted, SpaceMarkBeforeArgumentsOnlyInBody) {
  Goal body("foo ~ ( X ) .", Goal::Body);
  EXPECT_TRUE(body.Check());
  EXPECT_EQ(Groups(body.s.coding.TopGroups), "(3,5)");

  Goal query("foo ~ ( X ) .", Goal::Query);
  EXPECT_FALSE(query.Check());
  EXPECT_EQ(query.Error(), MessageText(Msg::ItemOutsideParens));
}

TEST(StructureCheckAccepted, NeckChecksAreSkippedForBuiltinClauses) {
  Goal g("b :-", Goal::Body);
  // Set on the engine, so it stays on through both later Loads. Without it these two goals would
  // be refused for their ":-", as the rejected table shows.
  g.s.engine.BuiltinCompiling = true;
  EXPECT_TRUE(g.Check());
  g.Load("b :-", Goal::Query);
  EXPECT_TRUE(g.Check());
  // The head shape is still checked.
  g.Load("p ( X ) ,");
  EXPECT_FALSE(g.Check());
  EXPECT_EQ(g.Error(), MessageText(Msg::NotAValidRule));
}

TEST(StructureCheckRejected, ReportsOneErrorAndFails) {
  struct Case {
    const char* in;
    // Part of the input, since the place can change the error: "foo ~ ( X ) ." is not a valid rule
    // as a head, but an item outside parentheses as a query.
    Goal::Place place;
    Msg error;
  } cases[] = {
      {"foo bar baz .", Goal::Head, Msg::ParenthesesNeeded},
      {"foo bar .", Goal::Body, Msg::ParenthesesNeeded},
      {"foo ~ |", Goal::Body, Msg::ParenthesesNeeded},
      {"X = Y = Z .", Goal::Query, Msg::NotAPrologClause},
      {"X = f ( a = b ) .", Goal::Query, Msg::NotAPrologClause},
      {"X is Y < 2 ,", Goal::Body, Msg::NotAPrologClause},
      {".", Goal::Head, Msg::EmptyClause},
      {",", Goal::Body, Msg::EmptyClause},
      {"X .", Goal::Query, Msg::SyntaxNotAClause},
      {"42 ,", Goal::Body, Msg::SyntaxNotAClause},
      {"X ( a ) .", Goal::Body, Msg::SyntaxNotAClause},
      {"b :-", Goal::Body, Msg::OneNeckPerRule},
      {"foo :-", Goal::Query, Msg::NeckInQuery},
      {"p ( X ) ,", Goal::Head, Msg::NotAValidRule},
      {"p ( X ) ;", Goal::Head, Msg::NotAValidRule},
      {"foo ~ ( X ) .", Goal::Head, Msg::NotAValidRule},
      {"p ( a ) b .", Goal::Head, Msg::ItemOutsideParens},
      {"p ( a ) ( b ) .", Goal::Query, Msg::ItemOutsideParens},
      {"p ( a , , b ) .", Goal::Head, Msg::EmptyArgument},
      {"p ( a , ) .", Goal::Head, Msg::EmptyArgument},
      {"p ( , a ) .", Goal::Query, Msg::EmptyArgument},
      {"p ( a ; ) .", Goal::Body, Msg::EmptyArgument},
      {"p ( [ | T ] ) .", Goal::Body, Msg::EmptyArgument},
      {"p ( [ H | ] ) .", Goal::Body, Msg::EmptyArgument},
      {"p ( f ( g ( a , ) ) ) .", Goal::Body, Msg::EmptyArgument},
      {"X = .", Goal::Query, Msg::EmptyArgument},
      // Crossed brackets have no matching pairs.
      {"p ( [ a ) ] .", Goal::Body, Msg::OpenParenMismatch},
      {"p [ ( a ] ) .", Goal::Body, Msg::OpenBracketMismatch},
  };
  for (const auto& c : cases) {
    Goal g(c.in, c.place);
    EXPECT_FALSE(g.Check()) << c.in;
    // Exactly one: a silent refusal and a second follow-up error both fail here.
    ASSERT_EQ(g.s.host.compileErrors.size(), 1u) << c.in;
    EXPECT_EQ(g.Error(), MessageText(c.error)) << c.in;
    EXPECT_TRUE(g.s.coding.ErrorShown) << c.in;
  }
}

// The infix rewrite adds three tokens and the empty token before a tuple adds one. A goal that
// grows to 511 passes, and one that would grow to 512 is refused before anything moves.
TEST(StructureCheckLimits, RewritesNeverPassTheLastSlot) {
  const std::string tooLong = MessageText(Msg::RangeCheck7, 7);
  auto sumGoal = [](int length) {  // X = a + a ... of `length` tokens with the end mark
    std::string text = "X = ";
    // For length 508 this writes 505 operands and signs after "X =", and the end mark makes 508.
    // The rewrite then gives 511.
    for (int i = 0; i < length - 3; ++i) text += i % 2 ? "+ " : "a ";
    return text + ".";
  };
  // Eight tokens are fixed: p, two opening brackets, the minus, its operand, two closing brackets
  // and the end mark. The rest is filled with atoms.
  auto minusGoal = [](int length) {  // p(a a ... -(a)) of `length` tokens
    return "p ( " + Repeat("a ", length - 8) + "- ( a ) ) .";
  };
  struct Case {
    std::string text;
    // The length expected after Check: grown when accepted, unchanged when refused.
    int length;
    bool accepted;
  } cases[] = {
      {sumGoal(508), 511, true},
      {sumGoal(509), 509, false},
      {minusGoal(510), 511, true},
      {minusGoal(511), 511, false},
  };
  for (const auto& c : cases) {
    Goal g(c.text, Goal::Query);
    // Planted after loading and before checking, so a rewrite that shifts tokens one slot too far
    // overwrites it.
    g.s.coding.Segment[tk::MaxSegment] = Token{tk::TK_ATOM, "guard"};
    EXPECT_EQ(g.Check(), c.accepted) << c.length;
    EXPECT_EQ(g.s.coding.SegmentLength, c.length);
    EXPECT_EQ(g.s.coding.Segment[tk::MaxSegment].text, "guard");
    if (c.accepted) {
      // The end mark must have moved along with the rest and still be last.
      EXPECT_EQ(g.s.coding.Segment[c.length].kind, tk::TK_END);
    } else {
      EXPECT_EQ(g.Error(), tooLong);
    }
  }
}

// 512 slots hold at most 255 bracket pairs: the densest segments fill the tables
// to their limit without losing a group.
TEST(StructureCheckLimits, DensestSegmentsKeepEveryGroup) {
  // Length is 2 + 2 * 254 + 2 = 512. The inner pairs open at 3, 5 and so on up to 509, and the
  // outer one closes at 511.
  Goal wide("p ( " + Repeat("( ) ", 254) + ") .");
  ASSERT_EQ(wide.s.coding.SegmentLength, 512);
  ASSERT_TRUE(wide.Check()) << wide.Error();
  ASSERT_EQ(wide.s.coding.TopGroups.size(), 255u);
  EXPECT_EQ(wide.s.coding.TopGroups[0].close, 511);
  EXPECT_EQ(wide.s.coding.TopGroups[254].open, 509);
  EXPECT_EQ(wide.s.coding.TopGroups[254].close, 510);
  // Only separators raise the count, so 254 groups side by side without a comma are one argument.
  EXPECT_EQ(wide.Arity(2), 1);

  // Opening brackets fill 2 to 256 and closing ones 257 to 511. Two levels go to TopGroups and the
  // other 253 to NestedGroups, innermost first.
  Goal deep("p " + Repeat("( ", 255) + Repeat(") ", 255) + ".");
  ASSERT_TRUE(deep.Check()) << deep.Error();
  EXPECT_EQ(Groups(deep.s.coding.TopGroups), "(2,511)(3,510)");
  ASSERT_EQ(deep.s.coding.NestedGroups.size(), 253u);
  EXPECT_EQ(deep.s.coding.NestedGroups.front().open, 256);
  EXPECT_EQ(deep.s.coding.NestedGroups.front().close, 257);
  EXPECT_EQ(deep.s.coding.NestedGroups.back().open, 4);
  EXPECT_EQ(deep.Arity(256), 0);
  // A group holding nothing but an empty group still has one argument.
  EXPECT_EQ(deep.Arity(255), 1);
}

}  // namespace
