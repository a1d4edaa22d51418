// Input that used to pass silently: a lost operator, a clause named clear, a built-in reached
// through another spelling, calls of predicates defined nowhere, typed clauses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TestHost.h"
#include "core/PredicateViews.h"

namespace quorvel {
namespace {

using testing::Answers;
using testing::Session;

// A file in a fresh folder, removed with the object.
struct Folder {
  // The process id keeps test programs running at the same time apart, and the counter separates
  // folders within one process.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("quorvel-ext-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  Folder() { std::filesystem::create_directories(dir); }
  ~Folder() { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be consulted as soon as the path is returned. A subfolder in name must already
    // exist.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  static inline int counter = 0;
};

TEST(Extensions, AGoalFollowedByAnotherTermIsASyntaxError) {
  Folder f;
  std::string file = f.Write("family.prl",
                             "parent(tom, bob).\nparent(bob, ann).\n"
                             "grandparent(X, Z) :- parent(X, Y) parent(Y, Z).\n");
  Session s;
  s.coding.ConsultFile(file);
  ASSERT_EQ(s.host.compileErrors.size(), 1u);
  // The compared text is 59 characters long; whatever the message adds after it is left open.
  EXPECT_EQ(s.host.compileErrors[0].substr(0, 59), "Syntax Error : operator or comma expected between two terms");
  EXPECT_EQ(s.host.errorPlaces[0], file + ":3");
  // Columns count from 1: the head and the neck take 1 to 21, the first goal 22 to 33, and a space
  // is at 34.
  EXPECT_EQ(s.host.errorColumns[0], 35);  // the second parent
  EXPECT_EQ(s.engine.FindPredicate("grandparent", 2), 0);  // nothing of the clause is kept

  // An empty error text means that the clause must be accepted.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"v :- print(a) print(b), nl.", "Syntax Error : operator or comma expected between two terms"},
      {"v :- X = 1, write(X) nl.", "Syntax Error : operator or comma expected between two terms"},
      {"v :- write(x) 'y'.", "Syntax Error : operator or comma expected between two terms"},
      {"v :- foo (X), X is 1 + 2.", ""},  // a space before the arguments, and a sum, stay as they were
  };
  for (const auto& [clause, error] : cases) {
    Session t;
    t.Type(clause);
    EXPECT_EQ(t.LastError().substr(0, error.size()), error) << clause;
    // The predicate must exist exactly when no error is expected. This decides the last case,
    // because there the comparison above is between two empty strings.
    EXPECT_EQ(t.engine.FindPredicate("v", 0) != 0, error.empty()) << clause;
  }
}

TEST(Extensions, ClearIsACommandOnlyAsTheWholeSentence) {
  Folder f;
  std::string file = f.Write("blocks.prl", "on(a, b).\nclear(a).\nclear(X) :- not(on(_, X)).\n");
  Session s;
  s.coding.ConsultFile(file);
  s.Type("?- on(a, b).");
  // If clear(a) had run as a command during loading, on/2 would have been erased and this query
  // would answer no.
  EXPECT_EQ(s.host.output, "** Loading file " + file + "\n** yes\n\n\n** yes\n");
  int32_t count = 0;
  // The third argument receives the number of clauses: the fact and the rule were both stored.
  s.engine.FindPredicate("clear", 1, &count);
  EXPECT_EQ(count, 2);
  s.host.output.clear();
  s.Type("clear.");
  EXPECT_EQ(s.host.output, "-- Initialization is done --\n** yes\n");
  // The bare word does empty the program, which shows that both readings of clear exist side by
  // side.
  EXPECT_EQ(s.engine.FindPredicate("on", 2), 0);
}

TEST(Extensions, DatenowIsTheBuiltInOnlyWhereItIsSpelledSo) {
  Session s;
  // With a capital N the name is an ordinary one that has no clauses, so the query fails.
  s.Type({"t :- datenow(yyyy, D), atom(D).", "?- dateNow(yyyy, D)."});
  EXPECT_EQ(s.host.output, "\n** no\n");
  s.host.output.clear();
  s.Type({"?- t.", "?- call(datenow(yyyy, D)), atom(D)."});
  // The answer prints a value taken from the clock, so the test looks for the absence of a failure
  // instead of a fixed text. It covers the built-in in a clause body and through call/1.
  EXPECT_EQ(s.host.output.find("** no"), std::string::npos) << s.host.output;
}

TEST(Extensions, CallsOfUnknownPredicatesAreWarnedOfOncePerQuery) {
  Session s;
  // foo/1 is called twice in one query but warned of once. bar is reached only after p(X)
  // succeeds, and baz through call/1, so both compiled and constructed goals are covered.
  s.Type({"p(1).", "?- foo(1) ; foo(2) ; p(X), bar ; call(baz(X))."});
  // An unknown predicate fails and the run goes on to the next alternative.
  EXPECT_EQ(s.host.output, "\n** no\n");
  EXPECT_EQ(s.host.warnings, (std::vector<std::string>{"Warning: unknown predicate foo/1 was called",
                                                       "Warning: unknown predicate bar/0 was called",
                                                       "Warning: unknown predicate baz/1 was called"}));
  s.host.warnings.clear();
  s.Type("?- foo(3).");  // a new query warns again
  EXPECT_EQ(s.host.warnings.size(), 1u);

  // what was asserted, retracted or counted is dynamic: a call finds nothing, as it did
  s.host.warnings.clear();
  // d/1 has lost its only clause and e/1 never had one, yet both are known by now. p(2) matches no
  // clause of a predicate that exists, which is an ordinary failure.
  s.Type({"?- assert(d(1)), retract(d(1)).", "?- d(X).", "?- retractall(e/1).", "?- e(X).", "?- p(2)."});
  // The message after << is evaluated only when the check fails, so the first element is not read
  // from an empty list.
  EXPECT_TRUE(s.host.warnings.empty()) << s.host.warnings[0];
}

TEST(Extensions, TypedClausesAreReportedToTheHost) {
  Session s;
  // The second clause spans two typed lines and is reported once, when complete. The number after
  // # is its position within the predicate, and the query is not reported.
  s.Type({"ancestor(X, Y) :- parent(X, Y).", "ancestor(X, Y) :-", "  parent(X, Z), ancestor(Z, Y).", "?- true."});
  EXPECT_EQ(s.host.typedClauses, (std::vector<std::string>{"ancestor/2 #1", "ancestor/2 #2"}));
  Folder f;
  s.coding.ConsultFile(f.Write("more.prl", "ancestor(a, b).\n"));
  EXPECT_EQ(s.host.typedClauses.size(), 2u);  // consulted clauses are not typed ones
}

// Plain pointers are enough here because the tables are filled from string literals, which live as
// long as the program.
struct Case {
  const char* input;
  const char* output;
};

// Each case in a fresh session after `program`: the query's output as Answers joins it.
void ExpectCases(const std::vector<std::string>& program, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Session s;
    if (!program.empty()) s.Type(program);
    EXPECT_EQ(Answers(s, c.input), c.output) << c.input;
  }
}

TEST(Extensions, StandardComparisonsNegationAndCodes) {
  // The order of terms is variable, number, atom, string, compound. Compounds compare by arity
  // before name, so f(a, b) comes after g(a), then by name, so f(b) comes before g(a). In q the
  // negation covers the whole bracket: [5] makes X > 3 true and q fails, [1] makes it false and q
  // succeeds. Comparing a with 1 by =:= fails without an error.
  ExpectCases({"p(X) :- \\+ X = 1.", "q(L) :- \\+ (L = [X|_], X > 3).", "r(X) :- not(\\+ X = a)."},
              {
                  {"?- 1 + 2 =:= 3.", "** yes"},
                  {"?- 1 + 2 =\\= 3.", "** no"},
                  {"?- 2.0 =:= 2, 7 =\\= 2 * 3.", "** yes"},
                  {"?- a =:= 1.", "** no"},
                  {"?- 1 @< a, a @< b, b @< \"s\", \"s\" @< f(a), X @< 1, f(b) @< g(a), f(a, b) @> g(a).", "X = _3 | ** yes"},
                  {"?- f(a) @=< f(a), 2 @>= 1.0, [] @< [a], 'abc' @=< abc, 1 + 2 @< 1 - 2.", "** yes"},
                  {"?- p(2), \\+ p(1), \\+ \\+ p(3).", "** yes"},
                  {"?- q([5]).", "** no"},
                  {"?- q([1]).", "** yes"},
                  {"?- r(a), \\+ r(b).", "** yes"},
                  {"?- X = 0'a, Y = 0' , Z = 0''', W = 0'\\n.", "X = 97 | Y = 32 | Z = 39 | W = 10 | ** yes"},
                  {"?- call(print, hi), call(p, 2), G = q, call(G, [1]).", "hi | G = q | ** yes"},
              });
}

TEST(Extensions, StandardArithmetic) {
  // Division cuts toward zero and mod follows it: -7 // 2 is -3, and -7 - (-3 * 2) leaves -1.
  // Powers with a whole result print as integers, while 2 ** (-1) gives 0.5. round(2.5) goes up to
  // 3, and gcd ignores the sign of -18. pi and e have values only under evaluation, so = leaves
  // them as atoms. Dividing by zero gives undefined and the query still succeeds.
  ExpectCases({}, {
                      {"?- X is 7 // 2, Y is -7 // 2, Z is 7 rem (-2), W is -7 mod 2.", "X = 3 | Y = -3 | Z = 1 | W = -1 | ** yes"},
                      {"?- X is 2 ** 3, Y is 2 ^ 10, Z is 2 ** (-1).", "X = 8 | Y = 1024 | Z = 0.5 | ** yes"},
                      {"?- X is 5 /\\ 3, Y is 5 \\/ 3, Z is 5 xor 3, U is 1 << 4, V is 16 >> 2, W is \\ 5.",
                       "X = 1 | Y = 7 | Z = 6 | U = 16 | V = 4 | W = -6 | ** yes"},
                      {"?- X is max(3, 7.5), Y is min(3, 7), Z is truncate(-3.7), W is round(2.5), V is ceiling(3.2), "
                       "U is sign(-3), T is gcd(12, -18).",
                       "X = 7.5 | Y = 3 | Z = -3 | W = 3 | V = 4 | U = -1 | T = 6 | ** yes"},
                      {"?- X is pi, Y is 2 * e, pi > 3.", "X = 3.141592654 | Y = 5.436563656 | ** yes"},
                      {"?- X = e, Y = pi + 0.", "X = e | Y = pi | ** yes"},  // = keeps its atoms
                      {"?- X is 7 // 0.", "X = undefined | ** yes"},
                  });
}

TEST(Extensions, DirectivesAndLoading) {
  Folder f;
  f.Write("helper.pl", "helper(hi).\n");
  // The folder comes before the file in it, since opening a stream for writing creates no folders.
  std::filesystem::create_directories(f.dir / "sub");
  // The path is relative to the folder of the file that holds the directive, so '../helper' leads
  // back to the helper.pl next to main.pl.
  f.Write("sub/deep.prolog", "deep(1).\n:- ensure_loaded('../helper').\n");
  // helper.pl is asked for three times: without its extension, with it, and from sub/deep.prolog.
  // initialization(main) stands above the clause of main, so it can work only if the goal waits
  // until the file is loaded.
  std::string main = f.Write("main.pl",
                             "#!/usr/bin/env swipl\n"
                             ":- ensure_loaded(helper).\n"
                             ":- ensure_loaded('helper.pl').\n"  // once
                             ":- [sub/deep].\n"
                             ":- dynamic counter/1, seen/2.\n"
                             ":- discontiguous foo/1.\n"
                             ":- use_module(library(lists)).\n"
                             ":- use_module(library(clpfd)).\n"
                             ":- table fib/2.\n"
                             ":- initialization(main).\n"
                             "main :- helper(X), print(X), nl.\n");
  Session s;
  s.coding.ConsultFile(main);
  EXPECT_TRUE(s.host.compileErrors.empty()) << s.host.compileErrors[0];
  // helper.pl appears once in spite of the three requests, and hi comes after both nested loads,
  // just before the final yes of main.pl.
  EXPECT_EQ(s.host.output, "** Loading file " + main + "\n** Loading file " + (f.dir / "helper.pl").string() +
                               "\n** yes\n** Loading file " + (f.dir / "sub/deep.prolog").string() + "\n** yes\nhi\n** yes\n");
  // library(lists) and discontiguous pass without a word; only the library and the feature that
  // cannot be provided are named.
  EXPECT_EQ(s.host.warnings, (std::vector<std::string>{"Warning: library clpfd is not available",
                                                       "Warning: tabling is not available: fib/2 runs as an ordinary predicate"}));
  // counter/1 and seen/2 have no clauses, so both alternatives fail and deep(D) answers. The check
  // after this one confirms that no warning was added for them.
  EXPECT_EQ(Answers(s, "?- counter(X) ; seen(A, B) ; deep(D)."), "D = 1 | ** yes");
  EXPECT_TRUE(s.host.warnings.size() == 2) << "declared dynamic";
  // typed: the command keeps its rule, the query and the list load
  EXPECT_EQ(Answers(s, "consult(helper)."), "Error: The argument is not a QUOTE in Quorvel | ** no");
  // The list form also finds the file when its extension is left out, here from a full path.
  EXPECT_EQ(Answers(s, "['" + (f.dir / "helper").string() + "']."),
            "** Loading file " + (f.dir / "helper.pl").string() + " | ** yes");
}

// Variables the goals only use locally still show up in the answers, unbound, under generated
// names. These names are part of the expected text, which is why ExpectCases starts a fresh
// session for each query.
TEST(Extensions, LibraryPredicates) {
  // Two people share the age 31, so grouping shows: bagof without ^ answers once per age, [bob]
  // for 25 and then [ann, cy] for 31, while A^ in setof joins all ages into one list. msort keeps
  // duplicates and sort/2 drops them; sort/4 with @>= keeps them in falling order. keysort leaves
  // a-2 before a-1, as they were given. In format, ~t before ~w pads ab on the left up to column
  // 6.
  ExpectCases({"age(ann, 31).", "age(bob, 25).", "age(cy, 31)."},
              {
                  {"?- append(X, [c], [a, b, c]), member(b, X), memberchk(a, X).", "X = [a, b] | ** yes"},
                  {"?- length([a, b], N), length(L, 2), reverse([1, 2, 3], R).", "N = 2 | L = [_29, _39] | R = [3, 2, 1] | ** yes"},
                  {"?- findall(P-A, (age(P, A), A > 30), L).", "P = _2 | A = _3 | L = [ann - 31, cy - 31] | ** yes"},
                  {"?- findall(X, fail, L), findall(X, member(X, [a]), L2, [z]).", "X = _1 | L = [] | L2 = [a, z] | ** yes"},
                  {"?- setof(P, A^age(P, A), L).", "P = _1 | A = _4 | L = [ann, bob, cy] | ** yes"},
                  {"?- bagof(P, age(P, A), L).", "P = _1 | A = 25 | L = [bob] | ** yes | P = _1 | A = 31 | L = [ann, cy] | ** yes"},
                  {"?- aggregate_all(count, age(_, _), N), aggregate_all(max(A), age(_, A), M).", "_1 = _2 | _2 = _3 | N = 3 | A = _43 | _3 = _45 | M = 31 | ** yes"},
                  {"?- forall(age(_, A), A > 20), \\+ forall(age(_, A), A > 30).", "_1 = _2 | A = _3 | _2 = _39 | ** yes"},
                  {"?- msort([b, a, b], M), sort([b, a, b], S), sort(0, @>=, [1, 3, 2, 3], D), predsort(compare, [c, a], P).",
                   "M = [a, b, b] | S = [a, b] | D = [3, 3, 2, 1] | P = [a, c] | ** yes"},
                  {"?- keysort([b-1, a-2, a-1], K), pairs_keys_values(K, Ks, Vs).", "K = [a - 2, a - 1, b - 1] | Ks = [a, a, b] | Vs = [2, 1, 1] | ** yes"},
                  {"?- maplist(succ, [1, 2], L), foldl(plus, [1, 2, 3], 0, S), include(integer, [a, 1], I).",
                   "L = [2, 3] | S = 6 | I = [1] | ** yes"},
                  {"?- nth0(1, [a, b], X), nth1(1, [a, b], Y), last([a, b], Z), sum_list([1, 2], T), max_list([1, 3], U).",
                   "X = b | Y = a | Z = b | T = 3 | U = 3 | ** yes"},
                  {"?- between(1, 3, X), X > 1, !.", "X = 2 | ** yes"},
                  {"?- atom_codes(ab, C), atom_chars(X, [h, i]), atom_length(abc, N), char_code(Ch, 0'z).",
                   "C = [97, 98] | X = hi | N = 3 | Ch = z | ** yes"},
                  {"?- atom_concat(ab, cd, X), atom_concat(P, cd, abcd), atomic_list_concat([a, b], '-', Y), atomic_list_concat(L, '-', 'x-y').",
                   "X = abcd | P = ab | Y = 'a-b' | L = [x, y] | ** yes"},
                  {"?- upcase_atom(hi, U), atom_number('42', N), number_codes(M, \"7\"), sub_atom(hello, 1, 2, _, S).",
                   "U = 'HI' | N = 42 | M = 7 | _1 = 2 | S = el | ** yes"},
                  {"?- compare(O, 1, a), copy_term(f(X, X, Y), C), term_variables(g(X, Y, X), V).",
                   "O = < | X = _6 | Y = _8 | C = f(_14, _14, _15) | V = [_6, _8] | ** yes"},
                  {"?- nonvar(a), compound(f(x)), callable(g), is_list([1]), ground(f(a)), \\+ ground(f(_)).", "_1 = _24 | ** yes"},
                  {"?- format(\"~w and ~a~n\", [f(x), 'q t']), format(\"~t~w~6|~w~n\", [ab, cd]), format(\"~d ~2f ~s~n\", [3, 2.5, \"xy\"]).",
                   "f(x) and q t |     abcd | 3 2.50 xy | ** yes"},
                  {"?- write(\"s\"), write(' q'), nl, writeq('it''s'), nl, writeln(done).", "s q | 'it''s' | done | ** yes"},
                  {"?- once(member(X, [a, b])), ignore(fail), call(member, Y, [1]).", "X = a | Y = 1 | ** yes"},
              });
}

TEST(Extensions, TheProgramsOwnDefinitionsComeFirst) {
  Session s;
  // These three share name and arity with library predicates but behave differently, so the answer
  // shows whose clauses ran.
  s.Type({"append(mine, mine, mine).", "member(X, [X]) :- print(own), nl.", "findall(_, _, none)."});
  EXPECT_EQ(Answers(s, "?- append(A, B, C), member(m, [m]), findall(X, true, L)."),
            "own | A = mine | B = mine | C = mine | X = _11 | L = none | ** yes");
  // a definition that comes after the library's was loaded replaces it
  EXPECT_EQ(Answers(s, "?- reverse([1, 2], R)."), "R = [2, 1] | ** yes");
  // The new clause has to replace the library's definition instead of joining it; otherwise [2, 1]
  // would still be the first answer.
  s.Type("reverse(_, backwards).");
  EXPECT_EQ(Answers(s, "?- reverse([1, 2], R)."), "R = backwards | ** yes");
  EXPECT_TRUE(s.host.warnings.empty()) << s.host.warnings[0];
  // the views list the program's predicates, not the library's
  Answers(s, "?- msort([b, a], M).");
  PredicateViews views;
  views.Fill(s.engine);
  std::vector<std::string> listed;
  // The tree groups predicates under letters; flattening it gives one list to compare.
  for (const auto& letter : views.Tree) listed.insert(listed.end(), letter.children.begin(), letter.children.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"append/3", "findall/3", "member/2", "reverse/2"}));
}

TEST(Extensions, GrammarRulesThroughPhrase) {
  Folder f;
  // For 12+30 the rule digits tries its longer alternative first, so term takes 49 and 50 and
  // gives 12. The string "+" matches code 43, expr(Y) reads 30, and the goal in braces adds them
  // to 42. Goals in braces run as plain Prolog and consume no input. In first, \+ [z] only looks
  // ahead.
  std::string file = f.Write("grammar.pl",
                             "greeting --> [hello], who.\n"
                             "who --> [world].\n"
                             "who --> [prolog].\n"
                             "digits([D|T]) --> digit(D), digits(T).\n"
                             "digits([D]) --> digit(D).\n"
                             "digit(D) --> [D], { code_type(D, digit) }.\n"
                             "expr(X) -->\n"
                             "    term(X0),\n"
                             "    ( \"+\", expr(Y), { X is X0 + Y }\n"
                             "    ; { X = X0 } ).\n"
                             "term(N) --> digits(Ds), { number_codes(N, Ds) }.\n"
                             "ab --> [].\n"
                             "ab --> [a], ab, [b].\n"
                             "first --> ( [x] -> [] ; [y] ), !, \\+ [z].\n");
  Session s;
  s.coding.ConsultFile(file);
  EXPECT_TRUE(s.host.compileErrors.empty()) << s.host.compileErrors[0];
  // phrase/2 demands that the whole list is used: ab matches as many a as b, so [a, b, b] leaves
  // one b over and fails. phrase/3 hands back the rest instead, here [].
  const std::vector<Case> cases = {
      {"?- phrase(greeting, [hello, X]).", "X = world | ** yes | X = prolog | ** yes"},
      {"?- atom_codes('12+30', C), phrase(expr(V), C).", "C = [49, 50, 43, 51, 48] | V = 42 | ** yes"},
      {"?- phrase(ab, [a, a, b, b]), \\+ phrase(ab, [a, b, b]).", "** yes"},
      {"?- phrase(first, [x]), phrase(first, [y], R), \\+ phrase(first, [z]).", "R = [] | ** yes"},
  };
  // One session serves all these queries, since the expected texts contain no generated variable
  // names.
  for (const Case& c : cases) EXPECT_EQ(Answers(s, c.input), c.output) << c.input;
}

// The same inputs in both modes: native keeps the dialect's outcome, standard gives standard Prolog's.
TEST(Extensions, StandardModeOutcomes) {
  // p has an if-then without an else: when X > 0 fails, native mode lets the clause succeed and
  // standard mode makes it fail. s tests whether a double negation leaves its binding behind.
  const std::vector<std::string> program = {"and(A, B) :- A, B.", "q(1).", "p(X) :- (X > 0 -> true).",
                                            "r(X) :- X \\= f(1).", "s(X) :- not(not(X = 1))."};
  struct Pair {
    const char* input;
    const char* native;
    const char* standard;
  };
  // In native mode s(Y) keeps Y = 1, while in standard mode the inner binding is undone. 2 * -3 is
  // two operators in a row for the native parser and an error; standard mode reads the minus as a
  // sign and gets -6. Where both columns agree, the mode must make no difference.
  const std::vector<Pair> cases = {
      {"?- and(q(X), true).", "** no", "X = 1 | ** yes"},
      {"?- call((q(X), X > 0)).", "** no", "X = 1 | ** yes"},
      {"?- G = (q(X) ; true), call(G).", "** no", "G = (q(1) ; true) | X = 1 | ** yes | G = (q(_2) ; true) | X = _2 | ** yes"},
      {"?- p(-1).", "** yes", "** no"},
      {"?- r(Y).", "** no", "** no"},
      {"?- s(Y).", "Y = 1 | ** yes", "Y = _1 | ** yes"},
      {"?- f(a) == f(a), f(X) \\== f(Y).", "** no", "X = _6 | Y = _8 | ** yes"},
      {"?- X is 2 * -3.", "-- binary operator * has no operand --", "X = -6 | ** yes"},
      {"?- asserta((t(1))), t(X).", "** no", "X = 1 | ** yes"},
      // parentheses around an operator sequence group it in both modes
      {"?- X is (2 + 3) * 4 - 4 * (1 + 1), Y is (7 * 5) mod 6.", "X = 12 | Y = 5 | ** yes", "X = 12 | Y = 5 | ** yes"},
  };
  for (bool standard : {false, true}) {
    for (const Pair& c : cases) {
      Session s;
      // The mode is set before anything is typed, so the program and the query are read under the
      // same rules.
      s.coding.StandardMode = standard;
      s.Type(program);
      std::string got = Answers(s, c.input);
      // A run error takes the place of the answer, which lets the table hold the message itself as
      // the expected outcome.
      if (!s.host.runErrors.empty()) got = s.host.runErrors[0];
      EXPECT_EQ(got, standard ? c.standard : c.native) << (standard ? "standard " : "native ") << c.input;
    }
  }
  Folder f;
  // Two clauses share the first line, and the rule is broken by a blank line and a comment;
  // neither may end it before its full stop.
  std::string file = f.Write("two.pl", "a(1). a(2).\nb(X) :-\n\n    % a comment line inside the clause\n    a(X).\n");
  Session s;
  s.coding.ConsultFile(file);  // standard by its extension
  EXPECT_TRUE(s.host.compileErrors.empty()) << s.host.compileErrors[0];
  // Both facts and the complete rule body must have been stored for the two answers to appear in
  // this order.
  EXPECT_EQ(Answers(s, "?- b(X)."), "X = 1 | ** yes | X = 2 | ** yes");
}

}  // namespace
}  // namespace quorvel
