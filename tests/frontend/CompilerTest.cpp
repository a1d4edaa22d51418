/*
 * Pins the instructions the compiler emits for typed clauses. A clause goes into a new session,
 * and the listing of the code it added is compared: with operands where registers matter, by
 * operation names alone where control flow matters. Further tests cover the jump targets of a
 * disjunction, clauses whose head is a built-in, and the limit on variables.
 */
#include <gtest/gtest.h>

#include "TestHost.h"
#include "machine/Listing.h"

namespace quorvel {
namespace {

using testing::Session;
using Lines = std::vector<std::string>;

// The code of one typed clause, without addresses: "name operand operand".
Lines Compile(Session& s, const std::string& clause) {
  // Code is appended, so listing from one past the old top leaves out what was there before.
  int32_t from = s.engine.GetCodeTop() + 1;
  s.Type(clause);
  Lines lines;
  // Drops the address up to ": ". Jump operands are still absolute addresses, so expected listings
  // hold only for a session without earlier code.
  for (auto line : ListCode(s.engine, from, s.engine.GetCodeTop())) lines.push_back(line.substr(line.find(": ") + 2));
  return lines;
}

// The operand of allocate is the number of variables in the clause. A head opens the outer term
// first: for [a, b], X255 keeps the rest until its own get_list. A goal builds the inner term
// first: g(Y) goes to X255 before f/1 uses it. In the list and nil instructions the second operand
// is 1 for an argument register and 2 for an X register.
TEST(Compiler, HeadAndGoalArguments) {
  struct Case {
    std::string clause;
    Lines code;
  };
  // Temporaries are numbered down from X255, clear of the clause's variables.
  const Case cases[] = {
      {"p(X, X).", {"jump 2", "allocate 1", "jump 4", "get_variable X1 A1", "get_value X1 A2", "deallocate_return"}},
      {"p(X) :- q(X).",
       {"jump 2", "allocate 1", "jump 4", "get_variable X1 A1", "jump 6", "put_value X1 A1", "call q/1 1",
        "deallocate_return"}},
      {"p([H|T]).",
       {"jump 2", "allocate 2", "jump 4", "get_list 1 1", "unify_variable X1", "unify_variable X2",
        "deallocate_return"}},
      {"p([a, b]).",
       {"jump 2", "allocate 0", "jump 4", "get_list 1 1", "unify_constant a", "unify_variable X255",
        "get_list 255 2", "unify_constant b", "unify_variable X254", "get_nil 254 2", "deallocate_return"}},
      {"p :- q([]), r((a, b)).",
       {"jump 2", "allocate 0", "jump 4", "jump 5", "put_nil 1 1", "call q/1 1", "put_tuple 1 1",
        "set_constant a", "set_constant b", "set_end 2", "call r/1 1", "deallocate_return"}},
      {"p :- q(f(g(Y)), [a]).",
       {"jump 2", "allocate 1", "jump 4", "jump 5", "put_structure_x g/1 X255", "set_variable X1",
        "put_structure f/1 A1", "set_value X255", "put_nil 254 2", "put_list 2 1", "set_constant a",
        "set_value X254", "call q/2 2", "deallocate_return"}},
      {"p(A) :- X is A + 1.",
       {"jump 2", "allocate 2", "jump 4", "get_variable X1 A1", "jump 6", "put_variable X2 A1",
        "put_seq 2 1", "set_value X1", "set_constant +", "set_number 1", "set_end 3", "call_builtin 100 2",
        "deallocate_return"}},
  };
  for (const auto& c : cases) {
    Session s;
    EXPECT_EQ(Compile(s, c.clause), c.code) << c.clause;
    EXPECT_TRUE(s.host.compileErrors.empty()) << c.clause;
  }
}

// A cut ahead of the first call becomes cut, one after a call cut_local. The negation of (a, b)
// comes out as a choice between not(a) and not(b), hence two mark_or blocks under try and trust.
TEST(Compiler, ControlConstructs) {
  struct Case {
    std::string clause;
    std::vector<std::string> ops;
  };
  const Case cases[] = {
      {"p :- a ; b ; c.",
       {"jump", "allocate", "jump", "try", "call", "jump", "retry", "call", "jump", "trust", "call",
        "deallocate_return"}},
      {"p :- c -> t.", {"jump", "allocate", "jump", "mark_ite", "call", "unmark", "call", "deallocate_return"}},
      {"p :- (c -> t ; e), d.",
       {"jump", "allocate", "jump", "jump", "mark_ite", "call", "unmark", "call", "jump", "call", "call",
        "deallocate_return"}},
      {"p :- a, b -> c.",
       {"jump", "allocate", "jump", "mark_ite", "call", "call", "unmark", "call", "deallocate_return"}},
      {"p :- not(a).", {"jump", "allocate", "jump", "jump", "mark_or", "call", "unmark_fail", "deallocate_return"}},
      {"p :- not((a, b)).",
       {"jump", "allocate", "jump", "jump", "try", "mark_or", "call", "unmark_fail", "jump", "trust", "mark_or",
        "call", "unmark_fail", "deallocate_return"}},
      {"p :- !, q.", {"jump", "allocate", "jump", "jump", "cut", "call", "deallocate_return"}},
      {"p :- q, !.", {"jump", "allocate", "jump", "jump", "call", "cut_local", "deallocate_return"}},
  };
  for (const auto& c : cases) {
    Session s;
    int32_t from = s.engine.GetCodeTop() + 1;
    s.Type(c.clause);
    EXPECT_EQ(ListOpcodes(s.engine, from, s.engine.GetCodeTop()), c.ops) << c.clause;
  }
}

TEST(Compiler, JumpsOfADisjunctionMeetAtTheEnd) {
  Session s;
  // Addresses start at 1 and the vector at 0, so code[k] has address k + 1: "try 7" leads to
  // code[6] and "jump 12" to code[11].
  auto code = Compile(s, "p :- a ; b ; c.");
  // the neck holds try -> branch 2, whose retry leads to branch 3; both jumps land on the deallocate
  EXPECT_EQ(code[3], "try 7");
  EXPECT_EQ(code[6], "retry 10");
  EXPECT_EQ(code[5], "jump 12");
  EXPECT_EQ(code[8], "jump 12");
  EXPECT_EQ(code[11], "deallocate_return");
}

TEST(Compiler, BuiltinHeadsAreDroppedSilently) {
  Session s;
  s.Type("nl :- print(x).");
  EXPECT_TRUE(s.host.compileErrors.empty());
  // With no message given, the absent predicate is the only sign that the clause was dropped.
  EXPECT_EQ(s.engine.FindPredicate("nl", 0), 0);
}

TEST(Compiler, RangeChecks) {
  // two goals of 130 variables each: the sentence reaches 255 variable registers
  std::vector<std::string> lines{"p :- q("};
  for (int i = 1; i <= 260; ++i) {
    // Starts a new line at every fortieth variable. Forty names of at most five characters with
    // their comma make about 200, within the 254 characters a line may have.
    if (i % 40 == 0) lines.emplace_back();
    // Variable 130 closes the first goal and opens the second; variable 260 ends the clause.
    lines.back() += "X" + std::to_string(i) + (i == 130 ? "), r(" : i == 260 ? ")." : ",");
  }
  Session s;
  s.Type(lines);
  // One message for the whole sentence, not one for each variable beyond the limit.
  ASSERT_EQ(s.host.compileErrors.size(), 1u);
  EXPECT_EQ(s.host.compileErrors[0], "Range Check Error 5: too many variables used");
}

}  // namespace
}  // namespace quorvel
