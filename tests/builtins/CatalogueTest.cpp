/*
 * Looks up built-ins by name and arity, where the number 0 means no match, then checks that a row
 * registered on an engine makes its name callable there.
 */
#include <gtest/gtest.h>

#include "TestHost.h"
#include "builtins/BuiltinFamilies.h"

namespace quorvel {
namespace {

TEST(Catalogue, NamesAritiesAndLetterCase) {
  struct Case {
    std::string name;
    int arity;
    int number;
  };
  // The name alone does not decide: random/3 is number 97 while random/4 gives 0. Letter case
  // depends on the name, as NL finds nl but DateNow misses datenow.
  const Case cases[] = {
      {"nl", 0, 26},       {"NL", 0, 26},        {"Nl", 0, 26},      {"datenow", 2, 120}, {"DateNow", 2, 0},
      {"print", 0, 19},    {"print", 126, 19},   {"print", 127, 0},  {"random", 3, 97},   {"random", 4, 0},
      {"asserti", 1, 0},   {"asserti", 2, 47},   {"assertz", 1, 49}, {"assert", 3, 49},   {"=..", 2, 109},
      {"predicateNdx", 0, 62}, {"doit3", 3, 0},  {"true", 1, 0},   {"timeNow", 2, 0},   {"factsToList", 2, 0},
  };
  testing::Session s;
  for (const auto& c : cases) EXPECT_EQ(s.engine.LookupBuiltin(c.name, c.arity), c.number) << c.name << "/" << c.arity;
  s.Type({"?- dateNow(yyyy, D).", "?- timeNow(hh, T).", "?- factsToList(p, L)."});
  EXPECT_EQ(s.host.output, "\n** no\n\n** no\n\n** no\n") << "ordinary predicates, here undefined";
}

BuiltinResult Doit(BuiltinContext&) { return BuiltinResult::Succeed; }
constexpr BuiltinRow DoitRow{125, "doit3", 3, 3, true, false, Doit};

TEST(Catalogue, HostsAddRowsOfTheirOwn) {
  testing::Session desktop;
  desktop.Type(std::vector<std::string>{"?- doit3(a, b, c)."});
  EXPECT_EQ(desktop.host.output, "\n** no\n") << "an ordinary predicate call elsewhere";

  testing::Session web;
  // Until this call doit3/3 would fail as an undefined predicate, as it does in the desktop
  // session; afterwards Doit runs and succeeds without binding anything.
  web.engine.RegisterBuiltin(DoitRow);
  EXPECT_EQ(web.engine.LookupBuiltin("doit3", 3), 125);
  EXPECT_EQ(web.engine.LookupBuiltin("DOIT3", 3), 0) << "the name compares with letter case";
  web.Type(std::vector<std::string>{"?- doit3(a, b, c)."});
  EXPECT_EQ(web.host.output, "\n\n** yes\n");
}

}  // namespace
}  // namespace quorvel
