#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

#include "Cell.h"

namespace quorvel {

// The types of clause selection (which clauses a call may match: ClauseIndex.cpp, ClauseScreening.cpp)
// and of call caching (what a call found, by symbol and by call site: Control.cpp).

// What MayMatch reads of a clause, derived from its code once per code change: its
// allocate and the head's tests of bound arguments (count -1: more than kept, read the code).
struct HeadTest {
  uint16_t op = 0;
  uint16_t reg = 0;
  int32_t value = 0;
};
struct ClauseFilter {
  uint64_t stamp = 0;
  int32_t allocate = 0;
  int32_t next = 0;  // the choice cell after this one in the chain; 0 after a trust
  int32_t count = 0;
  int32_t chain = 0;     // switches_ index + 1 of a chain this cell is in, or 0
  int32_t position = 0;  // this cell's place in that chain
  // for a chain's first cell: 0 not tried yet, 1 chain set, -1 none; for a later cell, -1 once
  // asked (a chain too long for a switch)
  int8_t switched = 0;
  HeadTest tests[4];
  // In a chain with a switch, by the first argument's tag: where the one clause that may
  // match from this cell on starts (a call enters it at once), or 0.
  int32_t only[FirstSymbol] = {};
  // The same for a number that none of the (at most two) numbers tested from this cell on equals:
  // where the one clause left starts, or 0; with those numbers' values (NaN, which equals nothing,
  // where there are fewer).
  int32_t otherNumber = 0;
  double numbers[2] = {};
  int32_t numberForms[2] = {};  // their InlineFormOf
  // For a number equal to numbers[j]: where its clause starts when that clause comes first and cuts
  // before anything could fail (cutFirst, with no other argument to check), or 0. Entered only once
  // the query's frame limit is set, as CutFirstNeedsNoChoice asks.
  int32_t numberEntry[2] = {};
  // A clause of a long chain indexed by its second argument (chain < 0): its key there (kind 0:
  // none), and for a retry from it with that key wanted and A1 unbound, where the next clause
  // starts (sameNext > 0), that none is left (0), or that the index must be searched (-1).
  int32_t secondKind = 0;
  int32_t sameNext = -1;
  int64_t secondValue = 0;
};
// The comparisons a clause's guard makes, in order (ChainSwitch::screened and guarded).
struct ClauseGuard {
  // An operand: argument register reg (1..), or with reg 0 the number cell value `number`
  // (a table index, or a negative inline integer).
  struct Operand {
    int32_t reg = 0;
    int32_t number = 0;
  };
  struct Test {
    uint8_t kind = 0;  // an InlineBuiltinKind comparison
    Operand x, y;
  };
  static constexpr int MostTests = 3;
  Test tests[MostTests];
  int8_t count = 0;
  bool headCannotFail = false;  // the head only names its arguments, each by a variable of its own
  bool cuts = false;            // a cut follows the comparisons (else the body goes on after them)
};

// What a short clause chain's heads demand, derived once per code change, so that a call
// picks its clauses by the first argument's tag without walking the chain.
static constexpr int SwitchClauses = 64;
// The steps of a clause's head that can decide its failure on the call's terms, up to its last
// test, as clause selection replays them without changing anything (HeadFailsAtOnce): the head's
// registers become slots, set from an argument or from an element of a compound the head matches.
enum class HeadOp : uint8_t {
  LoadArgument,     // slot := A[reg]
  EnterList,        // the list in A[reg] (from a slot when reg is 0): its elements follow
  EnterStructure,   // the same for a structure of functor `value`
  Element,          // slot := the next element
  SkipElement,      // an element met by a fresh variable
  CompareElement,   // the next element against the slot
  CompareArgument,  // A[reg] against the slot
  Constant,         // A[reg] (a slot when reg is 0) against the atom, number or [] of `value`, `kind`
};
struct HeadCheck {
  HeadOp op = HeadOp::LoadArgument;
  uint8_t slot = 0;
  uint8_t kind = 0;  // Constant: ATOM, NUM or NIL
  uint8_t reg = 0;
  int32_t value = 0;
};
static constexpr int HeadChecks = 12, HeadSlots = 16;
struct HeadProgram {
  int32_t count = 0;
  // The usual program (`mem(X, [X|_])`): A[memberArgument] against the first element of the list
  // in A[memberList]; 0: another.
  uint8_t memberArgument = 0, memberList = 0;
  HeadCheck steps[HeadChecks];
};
struct ChainSwitch {
  int32_t count = 0;
  uint64_t byTag[FirstSymbol] = {};  // by the first argument's tag (0: no arguments): clauses that may match
  uint64_t valueTest = 0;            // clauses whose head compares a bound A1 with an atom, number or functor
  uint64_t otherTests = 0;           // clauses with head tests of other arguments: MayMatchFilter decides
  // Of those, the clauses whose one other test is of A2's tag alone (`mem(X, [X|_])`), and by A2's
  // tag (after dereferencing) those that pass it: PickClause decides them without MayMatchFilter.
  uint64_t secondTagged = 0;
  uint64_t bySecondTag[FirstSymbol] = {};
  // Clauses whose head compares two of the call's terms before it builds anything (`mem(X, [X|_])`),
  // with those steps of their heads: a call passes one over when its head is certain to fail
  // (HeadFailsAtOnce). The bit of a clause goes once such tests have mostly found nothing
  // (headScore, kept while the switch stands): what they cost would then outweigh the clauses
  // passed over.
  mutable uint64_t crossTested = 0;
  mutable int8_t headScore[SwitchClauses] = {};
  // Clauses that cut before anything could fail: entered on a bound first argument that the switch
  // has found to pass the head's test of it, with the arguments of unboundArgs unbound and distinct,
  // such a clause cuts its choice point away before anything reads it (CutsFirst).
  uint64_t cutFirst = 0;
  uint32_t unboundArgs[SwitchClauses];
  // Clauses that start with a guard: comparisons of their head's variables and numbers, then a cut
  // (`tak(X, Y, Z, A) :- X =< Y, !, ...`). A guard that fails on plain numbers fails the clause
  // whatever its head does, so the clause is passed over without a choice point; one that holds,
  // in a head that cannot fail, is followed at once by its cut, which leaves no choice point either.
  uint64_t guarded = 0;
  // Clauses whose body opens with such comparisons, cut or not (`fib(N, F) :- N > 1, ...`): as the
  // alternative a choice point would try next, one whose guard fails is passed over.
  uint64_t screened = 0;
  ClauseGuard guards[SwitchClauses];
  int32_t cells[SwitchClauses];
  int32_t value[SwitchClauses];
  uint16_t op[SwitchClauses];
  double number[SwitchClauses];  // the value of a get_number test's number, read once
  ClauseFilter filters[SwitchClauses];  // by clause, the head tests that otherTests leaves to MayMatchFilter
  // Clauses whose A1 test is an atom or a functor, and by (tag, atom or functor) those it passes.
  uint64_t hashed = 0;
  struct ValueSlot {
    int32_t tag = 0;
    int32_t value = 0;
    uint64_t clauses = 0;
  };
  static constexpr int ValueSlots = 2 * SwitchClauses;
  ValueSlot values[ValueSlots];
  static int32_t Slot(int32_t tag, int32_t value) {
    return static_cast<int32_t>((static_cast<uint32_t>(value) * 2654435761u + static_cast<uint32_t>(tag)) %
                                ValueSlots);
  }
  // The clauses whose atom or functor test passes an A1 of this tag and value.
  uint64_t Passing(int32_t tag, int32_t value) const {
    for (int32_t s = Slot(tag, value);; s = (s + 1) % ValueSlots) {
      if (values[s].tag == 0) return 0;
      if (values[s].tag == tag && values[s].value == value) return values[s].clauses;
    }
  }
  // Clauses whose A1 test is a number, and by numeric value those it passes (numbers match by
  // value, so 1 and 1.0 are one key; 0.0 and -0.0 too).
  uint64_t numbered = 0;
  struct NumberSlot {
    uint64_t key = 0;  // the value's bits
    uint64_t clauses = 0;  // 0: free
  };
  NumberSlot numbers[ValueSlots];
  static uint64_t NumberKey(double v) {
    if (v == 0) v = 0;
    uint64_t key;
    std::memcpy(&key, &v, sizeof key);
    return key;
  }
  static int32_t NumberSlotOf(uint64_t key) {
    return static_cast<int32_t>(((key ^ key >> 29) * 0x9E3779B97F4A7C15ull >> 40) % ValueSlots);
  }
  void AddNumber(double v, uint64_t clause) {
    if (v != v) return;  // a NaN test passes nothing
    const uint64_t key = NumberKey(v);
    int32_t s = NumberSlotOf(key);
    while (numbers[s].clauses && numbers[s].key != key) s = (s + 1) % ValueSlots;
    numbers[s].key = key;
    numbers[s].clauses |= clause;
  }
  uint64_t NumberPassing(double v) const {
    if (v != v) return 0;
    const uint64_t key = NumberKey(v);
    for (int32_t s = NumberSlotOf(key);; s = (s + 1) % ValueSlots) {
      if (!numbers[s].clauses) return 0;
      if (numbers[s].key == key) return numbers[s].clauses;
    }
  }
  // where the head programs of its clauses start in headPrograms_ (one per clause, in order)
  int32_t heads = 0;
};

// A key says what a clause's head demands of the first argument (kind 0: nothing) or what a
// call's first argument is (ClauseIndex.cpp).
struct FirstKey {
  int32_t kind = 0;
  int64_t value = 0;
  friend bool operator==(const FirstKey&, const FirstKey&) = default;
};
struct FirstKeyHash {
  size_t operator()(const FirstKey& k) const { return std::hash<int64_t>()(k.value) * 31 + k.kind; }
};

// The choice cells of a chain in order, and by key the positions of the clauses that
// demand it; `any` holds the clauses that take every first argument.
// Positions run in chain order from `front`; clauses put before the first (asserta) get
// lower positions, so that the others keep theirs. A clause removed from the middle leaves
// a gap (cell 0) in its place; the first and the last position are never gaps.
struct ClauseIndex {
  std::deque<int32_t> cells;  // by position - front
  int32_t front = 0;
  std::unordered_map<FirstKey, std::vector<int32_t>, FirstKeyHash> buckets;
  std::vector<int32_t> any;
  bool valid = true;
  // By a hash of a clause's code (ClauseHash), the positions of the clauses with that hash, so that
  // retract finds an identical clause without comparing the others. The positions from hashedFront
  // to hashedBack are in it; entries are only added, and one left by a clause that has gone is
  // passed over by the comparison of the code.
  std::unordered_map<uint64_t, std::vector<int32_t>> identities;
  int32_t hashedFront = 0, hashedBack = -1;
  size_t identityEntries = 0;
  int32_t Last() const { return front + static_cast<int32_t>(cells.size()) - 1; }
  int32_t At(int32_t position) const { return cells[static_cast<size_t>(position - front)]; }
  // Drop the last position and the gaps before it (a clause added later may take them again).
  void PopBack() {
    do cells.pop_back();
    while (!cells.empty() && cells.back() == 0);
    hashedBack = std::min(hashedBack, Last());
  }
};
struct CellSlot {
  int32_t index = -1;
  int32_t position = 0;
};
// Long chains called with A1 unbound and A2 bound: the clauses by what their heads demand of A2.
// Cells refer to theirs through ClauseFilter::chain (negative: -(index + 1)), so it lasts one code stamp.
struct SecondIndex {
  std::vector<int32_t> cells;
  std::unordered_map<FirstKey, std::vector<int32_t>, FirstKeyHash> buckets;
  std::vector<int32_t> any;
  // By position: the clause's key, and the next position whose clause demands the same key
  // or takes any (INT32_MAX: none), so that a retry from a keyed clause needs no search.
  std::vector<FirstKey> keys;
  std::vector<int32_t> nextSame;
  // By position: the head tests nothing but the first argument and its key on the second,
  // so with the first argument unbound a clause of the wanted key needs no further test.
  std::vector<uint8_t> keyOnly;
};

// What a call finds for its symbol, kept by symbol (Control.cpp).
struct CallTarget {
  int builtin = 0;                               // built-in number, or 0
  int32_t key = 0;                               // the symbol's name/arity key
  uint64_t stamp = 0;                            // TermStamp when code and arity were found
  int32_t code = 0;                              // first clause's code
  int32_t arity = -1;                            // its arity; -1 when there is no clause
  int32_t generation = -1;                       // CodeGeneration when builtin and key were found
  int32_t filterSlot = 0;                        // filters_ index + 1 of code's clause selection, or 0
  uint64_t filterStamp = 0;                      // CodeStamp when filterSlot was found; 0: not looked for
};

// What an untraced call at a cell last found, kept beside the code (one entry per cell, the pages
// of them made only where calls ran): the code it entered and where the clause selection of that code
// lies in filters_. It holds while nothing it was found from has changed, which `epoch` records
// (CallSiteEpoch: the stamps only grow, so a sum of them is never seen again once one has grown).
// A call found there goes to its clauses without the lookups of its target and filter.
// (An offset outlives filters_ growing; the vector is emptied only with the code, which moves the stamps.)
struct alignas(32) CallSite {
  uint64_t epoch = 0;
  int32_t code = 0;
  uint32_t filterOffset = 0;  // in bytes from filters_.data()
  int32_t entered = 0;        // the clause cell the last call from here entered
};

}  // namespace quorvel
