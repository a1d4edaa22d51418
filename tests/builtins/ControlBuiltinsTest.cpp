#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "TestHost.h"

namespace quorvel {
namespace {

using testing::Session;

// The answers of one query, blank lines dropped and the rest joined with " | ".
std::string Answers(Session& s, const std::string& query) {
  s.host.output.clear();
  s.Type(query);
  std::istringstream lines(s.host.output);
  std::string line, joined;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (!joined.empty()) joined += " | ";
    joined += line;
  }
  return joined;
}

struct Case {
  const char* query;
  const char* answers;
};

void ExpectAnswers(const std::vector<std::string>& program, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Session s;
    if (!program.empty()) s.Type(program);
    EXPECT_EQ(Answers(s, c.query), c.answers) << c.query;
    EXPECT_TRUE(s.host.runErrors.empty()) << c.query << ": " << s.host.runErrors.front();
  }
}

TEST(ControlBuiltins, TypeTests) {
  ExpectAnswers({}, {
      {"?- var(X).", "X = _1 | ** yes"},
      {"?- X = 1, var(X).", "** no"},
      {"?- novar(f(Y)).", "** yes"},
      {"?- novar(Y).", "** no"},
      {"?- atom(abc).", "** yes"},
      {"?- atom('abc').", "** no"},
      {"?- atom(1).", "** no"},
      {"?- atomic(abc).", "** yes"},
      {"?- atomic(2.5).", "** yes"},
      {"?- atomic(-5).", "** yes"},
      {"?- atomic(\"abc\").", "** no"},
      {"?- atomic(f(a)).", "** no"},
      {"?- atomic(a + b).", "** no"},
      {"?- integer(3).", "** yes"},
      {"?- integer(3.0).", "** yes"},
      {"?- integer(3.5).", "** no"},
      {"?- integer(-2147483647).", "** yes"},
      {"?- integer(2147483648).", "** no"},
      {"?- integer(a).", "** no"},
      {"?- number(-2.5).", "** yes"},
      {"?- number(+ 2).", "** yes"},
      {"?- number('1').", "** no"},
      {"?- true.", "** yes"},
      {"?- fail.", "** no"},
  });
}

TEST(ControlBuiltins, UnificationAndIdentity) {
  ExpectAnswers({}, {
      {"?- X = f(Y, b), Y = a.", "X = f(a, b) | Y = a | ** yes"},
      {"?- f(X, b) = f(a, X).", "** no"},
      {"?- [] == [].", "** yes"},
      {"?- X == X.", "X = _1 | ** yes"},
      {"?- X == Y.", "** no"},
      {"?- X = f(a), X == X.", "X = f(a) | ** yes"},
      {"?- X = [1, 2], X == X.", "X = [1, 2] | ** yes"},
      {"?- X = f(a), Y = f(a), X == Y.", "** no"},
      {"?- X = f(a), Y = f(a), X \\== Y.", "X = f(a) | Y = f(a) | ** yes"},
      {"?- f(a) == f(a).", "** no"},
      {"?- abc == abc.", "** yes"},
      {"?- abc == abd.", "** no"},
      {"?- 2 == 2.0.", "** yes"},
      {"?- 'abc' == 'abc'.", "** yes"},
      {"?- 'abc' == 'ABC'.", "** no"},
      {"?- 'abc' == \"abc\".", "** no"},
      {"?- a \\== b.", "** yes"},
      {"?- a \\== a.", "** no"},
      {"?- a \\= b.", "** yes"},
      {"?- X \\= b.", "** no"},
      {"?- f(X, b) \\= f(a, c), X == a.", "** yes"},
  });
}

TEST(ControlBuiltins, EqualityEvaluatesBothSides) {
  ExpectAnswers({}, {
      {"?- X = 2 * 3.", "X = 6 | ** yes"},
      {"?- 3 = 1 + 2.", "** yes"},
      {"?- 1 + 2 == 3.", "** yes"},
      {"?- 1 + 2 \\= 3.", "** no"},
  });
}

TEST(ControlBuiltins, Ordchr) {
  ExpectAnswers({}, {
      {"?- ordchr(C, 65).", "C = 'A' | ** yes"},
      {"?- ordchr(C, 127).", "C = '\x7f' | ** yes"},
      {"?- ordchr(C, 128).", "** no"},
      {"?- ordchr(C, 0).", "** no"},
      {"?- ordchr(C, N).", "** no"},
      {"?- ordchr(a, N).", "N = 97 | ** yes"},
      {"?- ordchr(ab, N).", "** no"},
      {"?- ordchr(7, N).", "N = 55 | ** yes"},
      {"?- ordchr(7.9, N).", "N = 55 | ** yes"},
      {"?- ordchr(12, N).", "** no"},
      {"?- ordchr(-1, N).", "** no"},
      {"?- ordchr(\"z\", N).", "N = 122 | ** yes"},
      {"?- ordchr(a, 97).", "** yes"},
      {"?- ordchr(a, b).", "** no"},
      {"?- ordchr(f(a), N).", "** no"},
  });
}

TEST(ControlBuiltins, FunctorTakesTermsApart) {
  ExpectAnswers({}, {
      {"?- functor(f(a, b), N, A).", "N = f | A = 2 | ** yes"},
      {"?- functor(foo, N, A).", "N = foo | A = 0 | ** yes"},
      {"?- functor(2.5, N, A).", "N = 2.5 | A = 0 | ** yes"},
      {"?- functor('abc', N, A).", "N = 'abc' | A = 0 | ** yes"},
      {"?- functor([a, b], N, A).", "N = '.' | A = 2 | ** yes"},
      {"?- functor([], N, A).", "N = '.' | A = 0 | ** yes"},
      {"?- functor((1, 2, 3), N, A).", "N = '...' | A = 3 | ** yes"},
      {"?- functor(f(a), g, A).", "** no"},
  });
}

TEST(ControlBuiltins, FunctorBuildsTerms) {
  ExpectAnswers({}, {
      {"?- functor(T, foo, 0).", "T = foo | ** yes"},
      {"?- functor(T, foo, 2).", "T = foo(_2, _3) | ** yes"},
      {"?- functor(T, foo, 2.7), T = foo(a, b).", "T = foo(a, b) | ** yes"},
      {"?- functor(T, foo, 256).", "** no"},
      {"?- functor(T, foo, -1).", "** no"},
      {"?- functor(T, foo, a).", "** no"},
      {"?- functor(T, 5, 0).", "T = 5 | ** yes"},
      {"?- functor(T, 5, 1).", "** no"},
      {"?- functor(T, '.', 2).", "T = [_2|_3] | ** yes"},
      {"?- functor(T, '.', 0).", "T = [] | ** yes"},
      {"?- functor(T, '.', 1).", "** no"},
      {"?- functor(T, '...', 2), T = (a, b).", "T = (a, b) | ** yes"},
      {"?- functor(T, \"x\", 1).", "** no"},
      {"?- functor(T, N, 1).", "** no"},
  });
}

TEST(ControlBuiltins, FunctorDropsItsChoicePointAtOnce) {
  // one answer each: a later failure must not come back into functor/3
  ExpectAnswers({"p(1).", "p(2)."}, {
      {"?- p(X), functor(f(a), N, A).", "X = 1 | N = f | A = 1 | ** yes | X = 2 | N = f | A = 1 | ** yes"},
      {"?- functor(f(a), N, A), fail.", "** no"},
      {"?- functor(T, f, 1), p(X).", "T = f(_2) | X = 1 | ** yes | T = f(_2) | X = 2 | ** yes"},
  });
}

TEST(ControlBuiltins, Arg) {
  ExpectAnswers({}, {
      {"?- arg(2, f(a, b), X).", "X = b | ** yes"},
      {"?- arg(2.9, f(a, b), X).", "X = b | ** yes"},
      {"?- arg(3, f(a, b), X).", "** no"},
      {"?- arg(0, f(a, b), X).", "** no"},
      {"?- arg(1, [a, b], X).", "X = a | ** yes"},
      {"?- arg(2, [a, b], X).", "X = [b] | ** yes"},
      {"?- arg(3, [a, b], X).", "** no"},
      {"?- arg(2, (a, b, c), X).", "X = b | ** yes"},
      {"?- arg(4, (a, b, c), X).", "** no"},
      {"?- arg(1, abc, X).", "** no"},
      {"?- arg(a, f(a), X).", "** no"},
      {"?- arg(1, f(Y), X), X == Y.", "** yes"},
      {"?- arg(1, f(a), b).", "** no"},
  });
}

TEST(ControlBuiltins, UnivTakesTermsApart) {
  ExpectAnswers({}, {
      {"?- f(a, B) =.. L.", "L = [f, a, _1] | B = _1 | ** yes"},
      {"?- abc =.. L.", "L = [abc] | ** yes"},
      {"?- 5 =.. L.", "L = [5] | ** yes"},
      {"?- 'q' =.. L.", "L = ['q'] | ** yes"},
      {"?- abc =.. [].", "** no"},
      {"?- [a, b] =.. L.", "L = ['.', a, [b]] | ** yes"},
      {"?- [] =.. L.", "L = ['.'] | ** yes"},
      {"?- (1, 2) =.. L.", "L = ['...', 1, 2] | ** yes"},
  });
}

TEST(ControlBuiltins, UnivBuildsTerms) {
  ExpectAnswers({}, {
      {"?- T =.. [f, a, b].", "T = f(a, b) | ** yes"},
      {"?- T =.. [f].", "T = f | ** yes"},
      {"?- T =.. [5].", "T = 5 | ** yes"},
      {"?- T =.. [5, a].", "** no"},
      {"?- T =.. ['.'].", "T = [] | ** yes"},
      {"?- T =.. ['.', a].", "T = [a] | ** yes"},
      {"?- T =.. ['.', a, [b]].", "T = [a, b] | ** yes"},
      {"?- T =.. ['.', a, []].", "T = [a] | ** yes"},
      {"?- T =.. ['.', a, b].", "** no"},
      {"?- T =.. ['...', a, b].", "T = (a, b) | ** yes"},
      {"?- T =.. ['...'].", "** no"},
      {"?- T =.. ['..'].", "** no"},
      {"?- T =.. ['q'].", "T = 'q' | ** yes"},
      {"?- T =.. ['q', a].", "** no"},
      {"?- T =.. [f(a), b].", "** no"},
      {"?- T =.. [].", "** no"},
      {"?- T =.. [f|X].", "** no"},
      // an operator name without arguments is the atom itself
      {"?- T =.. [+].", "T = + | ** yes"},
      {"?- T =.. [mod].", "T = mod | ** yes"},
  });
}

TEST(ControlBuiltins, UnivLimitsTheArgumentCount) {
  std::string args127, args128;
  for (int i = 0; i < 127; ++i) args127 += ", a";
  args128 = args127 + ", a";
  Session s;
  EXPECT_EQ(Answers(s, "?- T =.. [f" + args127 + "], functor(T, N, A)."), "T = f(a" +
                args127.substr(3) + ") | N = f | A = 127 | ** yes")
      << "127 arguments";
  EXPECT_EQ(Answers(s, "?- T =.. [f" + args128 + "]."), "** no");
}

TEST(ControlBuiltins, NameBuildsFromCharacters) {
  ExpectAnswers({}, {
      {"?- name(X, [a, b, c]).", "X = abc | ** yes"},
      {"?- name(X, [1, 2]).", "X = 12 | ** yes"},
      {"?- name(X, [1, 2]), integer(X).", "X = 12 | ** yes"},
      {"?- name(X, ['-', 1, '.', 5]), number(X).", "X = -1.5 | ** yes"},
      {"?- name(X, ['B', b]).", "X = 'Bb' | ** yes"},
      {"?- name(X, [a, '_', 1]).", "X = a_1 | ** yes"},
      {"?- name(X, [1, a]).", "X = '1a' | ** yes"},
      {"?- name(X, ['-']).", "X = '-' | ** yes"},
      {"?- name(X, []).", "X = '' | ** yes"},
      {"?- name(X, [ab]).", "** no"},
      {"?- name(X, [12]).", "** no"},
      {"?- name(X, [f(a)]).", "** no"},
      {"?- name(X, [a|T]).", "** no"},
      {"?- name(X, abc).", "** no"},
  });
}

TEST(ControlBuiltins, NameOfLongListIsText) {
  std::string list, text;
  for (int i = 0; i < 33; ++i) list += std::string(i ? ", " : "") + "a", text += "a";
  Session s;
  EXPECT_EQ(Answers(s, "?- name(X, [" + list + "]), atom(X)."), "** no");
  EXPECT_EQ(Answers(s, "?- name(X, [" + list + "])."), "X = '" + text + "' | ** yes");
}

TEST(ControlBuiltins, NameTakesApart) {
  ExpectAnswers({}, {
      {"?- name(ab, L).", "L = [a, b] | ** yes"},
      {"?- name(2.5, L).", "L = [2, '.', 5] | ** yes"},
      {"?- name(2.5, [A, B, C]), atom(B).", "** no"},
      {"?- name(0, L).", "L = [0] | ** yes"},
      {"?- name(-5, L).", "L = [-, 5] | ** yes"},
      {"?- name(aB_c, L).", "L = [a, 'B', '_', c] | ** yes"},
      {"?- name('Ab#1 ', L).", "L = ['A', b, #, 1, ' '] | ** yes"},
      {"?- name('', L).", "L = [] | ** yes"},
      {"?- name('', []).", "** yes"},
      {"?- name(ab, [a, c]).", "** no"},
      {"?- name(f(a), L).", "** no"},
      // a second argument that is no list is not looked at
      {"?- name(ab, foo).", "** yes"},
      {"?- name(ab, []).", "** yes"},
      {"?- name('ab', []).", "** no"},
  });
}

TEST(ControlBuiltins, NameFailsOnCharactersOfTheSentenceSyntax) {
  ExpectAnswers({}, {
      {"?- name(X, ['(']), name(X, L).", "** no"},
      {"?- name(X, [' ', a]), name(X, L).", "** no"},
      {"?- name(X, ['#', a]), name(X, L).", "X = '#a' | L = ['#', a] | ** yes"},
  });
}

TEST(ControlBuiltins, CallRunsGoals) {
  ExpectAnswers({"p(1).", "p(2).", "q :- p(2).", "r(X, Y) :- Y = f(X)."}, {
      {"?- call(p(X)).", "X = 1 | ** yes | X = 2 | ** yes"},
      {"?- call(P(X)).", "** no"},
      {"?- call(q).", "** yes"},
      {"?- call(Q).", "** no"},
      {"?- call(foo).", "** no"},
      {"?- call(foo(1)).", "** no"},
      {"?- call(p(1, 2)).", "** no"},
      {"?- call(r(a, Y)).", "Y = f(a) | ** yes"},
      {"?- call(X = 3).", "X = 3 | ** yes"},
      {"?- call(true).", "** yes"},
      {"?- call(fail).", "** no"},
      {"?- call((p(X), p(Y))).", "** no"},
      {"?- call(5).", "** no"},
      {"?- call('p').", "** no"},
      {"?- G = p(X), call(G), X > 1.", "G = p(2) | X = 2 | ** yes"},
      {"?- call(call(p(X))).", "X = 1 | ** yes | X = 2 | ** yes"},
      {"?- call(functor(f(a), N, A)).", "N = f | A = 1 | ** yes"},
  });
}

TEST(ControlBuiltins, CallInsideAClauseReturnsToIt) {
  ExpectAnswers({"p(1).", "p(2).", "twice(G, X) :- call(G), X = done.", "first(X) :- call(p(X)), !."}, {
      {"?- twice(p(Y), X).", "Y = 1 | X = done | ** yes | Y = 2 | X = done | ** yes"},
      {"?- first(X).", "X = 1 | ** yes"},
  });
}

TEST(ControlBuiltins, RepeatSucceedsOnEveryBacktrack) {
  ExpectAnswers({"count(N) :- repeat, p(N), !.", "p(3)."}, {
      {"?- repeat, !.", "** yes"},
      {"?- count(N).", "N = 3 | ** yes"},
      {"?- count(N), count(M).", "N = 3 | M = 3 | ** yes"},
  });
}

TEST(ControlBuiltins, RepeatLoopsUntilAFactIsRemoved) {
  ExpectAnswers({"n(3).", "down(L) :- repeat, retract(n(N)), M is N - 1, assert(n(M)), M =< 0, !, L = M."}, {
      {"?- down(L).", "L = 0 | ** yes"},
  });
}

TEST(ControlBuiltins, ExitAndHaltAskTheTopLevelToEnd) {
  for (const char* query : {"?- exit.", "?- halt."}) {
    Session s;
    EXPECT_EQ(Answers(s, query), "** yes");
    EXPECT_TRUE(s.engine.HaltRequested) << query;
  }
}

TEST(ControlBuiltins, RandomRanges) {
  Session s;
  std::set<std::string> seen;
  for (int i = 0; i < 40; ++i) {
    std::string a = Answers(s, "?- random(5, R), integer(R), R >= 0, R < 5.");
    ASSERT_EQ(a.substr(0, 4), "R = ") << a;
    seen.insert(a);
  }
  EXPECT_GT(seen.size(), 1u);
  ExpectAnswers({}, {
      {"?- random(R), number(R), R >= 0, R < 1.", ""},
      {"?- random(3, 3, R).", "R = 3 | ** yes"},
      {"?- random(-4, 0, R).", "R = 0 | ** yes"},
      {"?- random(4, 2, R).", "** no"},
      {"?- random(5, 7).", "** no"},
      {"?- random(0, R).", "R = 0 | ** yes"},
      {"?- random(-3, R).", "R = 0 | ** yes"},
      {"?- random(1, R).", "R = 0 | ** yes"},
      {"?- random(a, R).", "** no"},
      {"?- random(2, 4, R), integer(R), R >= 2, R < 4.", ""},
  });
}

TEST(ControlBuiltins, RevarGivesTheVariableAFreshValue) {
  ExpectAnswers({"p(X, Y) :- X = 1, revar(X), X = 2, Y = X.", "q(Y) :- revar(a), Y = 1.",
                 "r(Y) :- Y = 1, revar(Y).", "s(Z) :- member1(Z), revar(Z), Z = 7.", "member1(1).", "member1(2)."},
                {
                    {"?- p(X, Y).", "X = 1 | Y = 2 | ** yes"},
                    {"?- q(Y).", "** no"},
                    {"?- r(Y).", "Y = 1 | ** yes"},
                    {"?- s(Z).", "Z = 1 | ** yes | Z = 2 | ** yes"},
                });
}

}  // namespace
}  // namespace quorvel
