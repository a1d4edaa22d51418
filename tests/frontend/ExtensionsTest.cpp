// Input that used to pass silently: a lost operator, a clause named clear, a built-in reached
// through another spelling, calls of predicates defined nowhere, typed clauses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TestHost.h"

namespace quorvel {
namespace {

using testing::Session;

// A file in a fresh folder, removed with the object.
struct Folder {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("quorvel-ext-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  Folder() { std::filesystem::create_directories(dir); }
  ~Folder() { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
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
  EXPECT_EQ(s.host.compileErrors[0].substr(0, 59), "Syntax Error : operator or comma expected between two terms");
  EXPECT_EQ(s.host.errorPlaces[0], file + ":3");
  EXPECT_EQ(s.host.errorColumns[0], 35);  // the second parent
  EXPECT_EQ(s.engine.FindPredicate("grandparent", 2), 0);  // nothing of the clause is kept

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
    EXPECT_EQ(t.engine.FindPredicate("v", 0) != 0, error.empty()) << clause;
  }
}

TEST(Extensions, ClearIsACommandOnlyAsTheWholeSentence) {
  Folder f;
  std::string file = f.Write("blocks.prl", "on(a, b).\nclear(a).\nclear(X) :- not(on(_, X)).\n");
  Session s;
  s.coding.ConsultFile(file);
  s.Type("?- on(a, b).");
  EXPECT_EQ(s.host.output, "** Loading file " + file + "\n** yes\n\n\n** yes\n");
  int32_t count = 0;
  s.engine.FindPredicate("clear", 1, &count);
  EXPECT_EQ(count, 2);
  s.host.output.clear();
  s.Type("clear.");
  EXPECT_EQ(s.host.output, "-- Initialization is done --\n** yes\n");
  EXPECT_EQ(s.engine.FindPredicate("on", 2), 0);
}

TEST(Extensions, DatenowIsTheBuiltInOnlyWhereItIsSpelledSo) {
  Session s;
  s.Type({"t :- datenow(yyyy, D), atom(D).", "?- dateNow(yyyy, D)."});
  EXPECT_EQ(s.host.output, "\n** no\n");
  s.host.output.clear();
  s.Type({"?- t.", "?- call(datenow(yyyy, D)), atom(D)."});
  EXPECT_EQ(s.host.output.find("** no"), std::string::npos) << s.host.output;
}

TEST(Extensions, CallsOfUnknownPredicatesAreWarnedOfOncePerQuery) {
  Session s;
  s.Type({"p(1).", "?- foo(1) ; foo(2) ; p(X), bar ; call(baz(X))."});
  EXPECT_EQ(s.host.output, "\n** no\n");
  EXPECT_EQ(s.host.warnings, (std::vector<std::string>{"Warning: unknown predicate foo/1 was called",
                                                       "Warning: unknown predicate bar/0 was called",
                                                       "Warning: unknown predicate baz/1 was called"}));
  s.host.warnings.clear();
  s.Type("?- foo(3).");  // a new query warns again
  EXPECT_EQ(s.host.warnings.size(), 1u);

  // what was asserted, retracted or counted is dynamic: a call finds nothing, as it did
  s.host.warnings.clear();
  s.Type({"?- assert(d(1)), retract(d(1)).", "?- d(X).", "?- retractall(e/1).", "?- e(X).", "?- p(2)."});
  EXPECT_TRUE(s.host.warnings.empty()) << s.host.warnings[0];
}

TEST(Extensions, TypedClausesAreReportedToTheHost) {
  Session s;
  s.Type({"ancestor(X, Y) :- parent(X, Y).", "ancestor(X, Y) :-", "  parent(X, Z), ancestor(Z, Y).", "?- true."});
  EXPECT_EQ(s.host.typedClauses, (std::vector<std::string>{"ancestor/2 #1", "ancestor/2 #2"}));
  Folder f;
  s.coding.ConsultFile(f.Write("more.prl", "ancestor(a, b).\n"));
  EXPECT_EQ(s.host.typedClauses.size(), 2u);  // consulted clauses are not typed ones
}

}  // namespace
}  // namespace quorvel
