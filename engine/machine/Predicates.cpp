/*
 * Keeps the clauses of a predicate as a chain of symbol table records and edits it as clauses are
 * added, moved, compared and removed. In a chain of two or more, a record's code is a choice cell
 * (try, retry or trust) followed by the clause's allocate or a jump to it; a lone clause is
 * entered at its allocate. Moves and removals keep links, choice cells and the cached count, last
 * and previous in step, holding chainEditing_ while they do so. The probe is a compiled clause
 * outside the chains, kept only for comparison.
 */
#include "Engine.h"

namespace quorvel {

// From this many clauses on, retract looks for its clause through the chain's index.
constexpr int32_t IndexedRetractClauses = 8;

namespace {

// The clause now held at a new place in the chain.
Term Placed(Term from, int32_t clause, int32_t next) {
  from.clause = clause;
  from.next = next;
  return from;
}

}  // namespace

namespace {

// Accepts only the head of a predicate that has code. Functor symbols (clause 0), the probe (-1),
// later clauses (2 and up) and a first clause whose code is not set yet all fail.
bool Chained(const Term& t) { return t.clause == 1 && t.code > 0; }

}  // namespace

int32_t TEngine::RegisterSymbol(const std::string& name, int arity) {
  if (int32_t r = FirstRecordOf(KeyId(name, arity), [](const Term&) { return true; })) return r;
  Term t;
  t.name = name;
  t.arity = static_cast<uint16_t>(arity);
  return AppendTerm(t);
}

// Gives the cached information of the chain headed by first, walking the links again only when the
// stamp is out of date. The walk also rewrites the previous field of the records it passes. The
// result is nullptr for an index outside the table and for a chain that runs in a cycle, so
// callers must test it.
TEngine::ChainInfo* TEngine::Chain(int32_t first) {
  if (first < FirstSymbol || first > SymbolTop()) return nullptr;
  // The reference stays valid while the walk below touches other elements, because the store's
  // pages never move.
  ChainInfo& c = chains_.At(first);
  if (c.stamp == ChainStamp()) return &c;
  // A chain longer than the table holds records goes round in a cycle.
  const int32_t most = SymbolTop() - FirstSymbol + 1;
  int32_t count = 0, previous = 0;
  for (int32_t record = first; record >= FirstSymbol && record <= SymbolTop();) {
    ++count;
    chains_.At(record).previous = previous;
    int32_t next = ReadTerm(record).next;
    if (next == record || count > most) {
      ReportRunError(1, Msg::PredicateRegistration);
      return nullptr;
    }
    previous = record;
    record = next;
  }
  c.count = count;
  c.last = previous;
  c.stamp = ChainStamp();
  return &c;
}

// Adds a record for a new clause and returns the head of its predicate, or 0 on failure; made
// receives the new record itself. The code field is not filled in here, so a new first clause is
// not found by FindPredicate until its code is set.
int32_t TEngine::RegisterClause(const std::string& name, int arity, int32_t* made) {
  ScopedFlag edit(chainEditing_);  // the operation keeps the chain information itself
  Term t;
  t.name = name;
  t.arity = static_cast<uint16_t>(arity);
  if (ProbeCompiling) {
    t.clause = -1;  // neither a functor symbol nor in any chain
    int32_t record = AppendTerm(t);
    ProbeRecord = record;
    if (made) *made = record;
    return record;
  }
  int32_t key = KeyId(name, arity);
  if (FunctorRecords(key) > 0) {
    // A functor symbol of the same name and arity is turned into clause 1 in place, so its record
    // number does not change.
    if (int32_t r = FirstRecordOf(key, [](const Term& u) { return u.clause == 0; })) {
      SetClauseFields(r, 1, 0, 0);
      ChainInfo& c = chains_.At(r);
      c = ChainInfo{1, r, 0, ChainStamp(), false};
      if (made) *made = r;
      return r;
    }
  }
  int32_t count = 0;
  int32_t first = FindPredicate(name, arity, &count);
  ChainInfo* chain = first ? Chain(first) : nullptr;
  if (first && !chain) return 0;
  t.clause = first ? count + 1 : 1;
  int32_t record = AppendTerm(t);
  if (made) *made = record;
  if (!record) return 0;
  if (!first) {
    chains_.At(record) = ChainInfo{1, record, 0, ChainStamp(), false};
    return record;
  }
  // The cache is brought up to date by hand here, so appending to a long chain needs no new walk.
  SetClauseNext(chain->last, record);
  chains_.At(record).previous = chain->last;
  chain->last = record;
  ++chain->count;
  return first;
}

int32_t TEngine::CountClauses(int32_t record) {
  if (KnownChain(record)) return chains_.At(record).count;
  // A chain longer than the table holds records goes round in a cycle.
  const int32_t most = SymbolTop() - FirstSymbol + 1;
  int32_t count = 0;
  while (record >= FirstSymbol && record <= SymbolTop()) {
    ++count;
    int32_t next = ReadTerm(record).next;
    if (next == record || count > most) {
      ReportRunError(1, Msg::PredicateRegistration);
      return count;
    }
    record = next;
  }
  return count;
}

// The last two positions come straight from the cache: with 5 clauses, n = 5 gives last and n = 4
// its previous, while n = 3 follows two links from the head. An n past the end gives the last
// clause, so callers that need an exact position must check the range first.
int32_t TEngine::NthClause(int32_t first, int32_t n) {
  if (KnownChain(first)) {
    const ChainInfo& c = chains_.At(first);
    if (n >= c.count) return c.last;
    if (n == c.count - 1) return chains_.At(c.last).previous;
  }
  int32_t record = first;
  for (int32_t i = 1; i < n; ++i) {
    int32_t next = ReadTerm(record).next;
    if (next == record) {
      ReportRunError(1, Msg::PredicateRegistration);
      return record;
    }
    if (next == 0) break;
    record = next;
  }
  return record;
}

int32_t TEngine::FindPredicate(const std::string& name, int arity, int32_t* count) {
  int32_t first = FirstRecordOf(KeyId(name, arity), Chained);
  if (count) {
    // When the chain information cannot be built, the count falls back to CountClauses, and the
    // head is still returned. A nonzero result therefore does not prove that Chain succeeds, which
    // is why the editing methods ask for both.
    const ChainInfo* c = first ? Chain(first) : nullptr;
    *count = c ? c->count : first ? CountClauses(first) : 0;
  }
  return first;
}

int32_t TEngine::CountByName(const std::string& name, int arity) {
  int32_t first = FirstRecordOf(KeyId(name, arity), [](const Term&) { return true; });
  return first ? CountClauses(first) : 0;
}

// Unlike FindPredicate, this accepts a first clause without code, so record can be set although
// the result is 0.
int32_t TEngine::FirstClauseCode(const std::string& name, int arity, int32_t* record) {
  int32_t r = FirstRecordOf(KeyId(name, arity), [](const Term& t) { return t.clause == 1; });
  if (record) *record = r;
  return r ? ReadTerm(r).code : 0;
}

void TEngine::Renumber(int32_t first, int32_t n) {
  ScopedFlag edit(chainEditing_);
  int32_t record = first;
  for (int32_t i = 1; i <= n && record >= FirstSymbol; ++i) {
    Term t = ReadTerm(record);
    // The last of several clauses also gets its link cut and its choice cell set to trust, as no
    // alternative follows it. A lone clause must not take this path, because its code is the
    // allocate and would be overwritten.
    if (i == n && n > 1) {
      SetClauseFields(record, i, t.code, 0);
      StoreInstruction(t.code, MakeInstruction(OP_trust));
      return;
    }
    SetClauseFields(record, i, t.code, t.next);
    record = t.next;
  }
}

// Clause numbers along a changed chain: at once, or when the query ends.
void TEngine::NumbersChanged(int32_t first) {
  ChainInfo* c = Chain(first);
  if (!c) return;
  if (!LazyNumbering) {
    Renumber(first, c->count);
    return;
  }
  // The flag keeps a head from being queued twice, however many times its chain changes before the
  // flush.
  if (!c->unnumbered) unnumbered_.push_back(first);
  c->unnumbered = true;
}

void TEngine::FlushNumbering() {
  std::vector<int32_t> heads;
  heads.swap(unnumbered_);
  for (int32_t first : heads) {
    chains_.At(first).unnumbered = false;
    // The predicate may have been removed since it was queued; its head is then no longer clause 1
    // and there is nothing to number.
    if (ReadTerm(first).clause != 1) continue;
    if (const ChainInfo* c = Chain(first)) Renumber(first, c->count);
  }
}

// Makes the newest clause the first while the head record stays the head: the contents of the
// first and last records change places and the links are rebuilt around them. With clauses A B C D
// in records 1 to 4, record 1 ends up with D and record 4 with A, giving the order 1, 4, 2, 3, or
// D A B C.
int TEngine::MoveLastToFront(const std::string& name, int arity) {
  ScopedFlag edit(chainEditing_);
  int32_t n = 0;
  int32_t first = FindPredicate(name, arity, &n);
  ChainInfo* chain = first ? Chain(first) : nullptr;
  if (n == 0 || !chain) return 0;
  if (n == 1) return 1;
  int32_t last = chain->last;
  int32_t beforeLast = chains_.At(last).previous;
  // Both records are copied before either is overwritten, since each one's content is needed for
  // the other.
  const Term oldFirst = ReadTerm(first);
  const Term oldLast = ReadTerm(last);
  WriteTerm(first, Placed(oldLast, 1, last));
  chains_.At(last).previous = first;
  if (n == 2) {
    WriteTerm(last, Placed(oldFirst, 2, 0));
    StoreInstruction(oldLast.code, MakeInstruction(OP_try, oldFirst.code));
    StoreInstruction(oldFirst.code, MakeInstruction(OP_trust));
    return 1;
  }
  // The old first clause keeps its link to the old second; the old clause n-1 becomes the last.
  WriteTerm(last, Placed(oldFirst, 2, oldFirst.next));
  chains_.At(oldFirst.next).previous = last;
  StoreInstruction(oldLast.code, MakeInstruction(OP_try, oldFirst.code));
  // Only the operation changes from try to retry; the operand already leads to the old second
  // clause, which still follows.
  Instruction choice = ReadInstruction(oldFirst.code);
  choice.op = OP_retry;
  StoreInstruction(oldFirst.code, choice);
  SetClauseNext(beforeLast, 0);
  StoreInstruction(ReadTerm(beforeLast).code, MakeInstruction(OP_trust));
  chain->last = beforeLast;
  NumbersChanged(first);
  return 1;
}

// Moves the last clause to position k by relinking records; position 1 goes to MoveLastToFront
// because the head record must stay in place. With A B C D and k = 2, before is A, at is B and
// beforeLast is C, which gives A D B C. A k of 0, or one not below the clause count, removes the
// last clause and returns 0.
int TEngine::MoveLastTo(int k, const std::string& name, int arity) {
  if (k == 1) return MoveLastToFront(name, arity);
  ScopedFlag edit(chainEditing_);
  int32_t n = 0;
  int32_t first = FindPredicate(name, arity, &n);
  ChainInfo* chain = first ? Chain(first) : nullptr;
  if (n == 0 || !chain) return 0;
  if (k == 0 || k >= n) {
    RemoveClause(-1, name, arity);
    return 0;
  }
  if (n == 1 || k < 0) return 1;
  int32_t before = NthClause(first, k - 1);
  int32_t at = ReadTerm(before).next;
  int32_t last = chain->last;
  int32_t beforeLast = chains_.At(last).previous;
  int32_t lastChoice = ReadTerm(last).code;
  SetClauseNext(before, last);
  SetClauseNext(last, at);
  // The operation is kept, as it is try when before is the head and retry otherwise; only the
  // alternative is redirected to the moved clause.
  Instruction choice = ReadInstruction(ReadTerm(before).code);
  choice.a = lastChoice;
  StoreInstruction(ReadTerm(before).code, choice);
  StoreInstruction(lastChoice, MakeInstruction(OP_retry, ReadTerm(at).code));
  // This comes after the retry above is stored. For k = n - 1, at and beforeLast are the same
  // record, which ends the chain right behind the moved clause.
  SetClauseNext(beforeLast, 0);
  StoreInstruction(ReadTerm(beforeLast).code, MakeInstruction(OP_trust));
  chains_.At(last).previous = before;
  chains_.At(at).previous = last;
  chain->last = beforeLast;
  NumbersChanged(first);
  return 1;
}

// Removes by position, where -1 stands for the last clause. Any other position outside 1 to the
// count changes nothing and gives false.
bool TEngine::RemoveClause(int k, const std::string& name, int arity) {
  int32_t n = 0;
  int32_t first = FindPredicate(name, arity, &n);
  ChainInfo* chain = first ? Chain(first) : nullptr;
  if (k == -1) k = n;
  if (n == 0 || !chain || k <= 0 || k > n) return false;
  return RemoveRecord(first, k == 1 ? first : NthClause(first, k));
}

bool TEngine::RemoveRecord(int32_t first, int32_t record) {
  ScopedFlag edit(chainEditing_);
  ChainInfo* chain = first >= FirstSymbol ? Chain(first) : nullptr;
  if (!chain || record < FirstSymbol) return false;
  const int32_t n = chain->count;
  // its place in the chain: first, last or between; a record that is not in it is left alone
  const bool isFirst = record == first, isLast = record == chain->last;
  const int32_t previous = isFirst ? 0 : chains_.At(record).previous;
  if (!isFirst && (previous < FirstSymbol || ReadTerm(previous).next != record)) return false;
  // Empties a record, and with lowerTop gives its place back when it is the topmost one.
  auto blank = [this](int32_t record, bool lowerTop) {
    WriteTerm(record, Term{});
    if (lowerTop && record == SymbolTop()) SetSymbolTop(record - 1);
  };
  if (n == 1) {
    SetClauseFields(first, 0, 0, 0);  // name, arity and text stay: a functor symbol again
    ForgetChain(first);
    return true;
  }
  if (n == 2) {
    int32_t second = ReadTerm(first).next;
    // The head record must survive, so the second clause moves into it and the second record is
    // blanked instead. With the second clause's choice cell at 200, the head's code becomes 201,
    // its allocate.
    if (isFirst) {
      Term moved = ReadTerm(second);
      moved.code += 1;  // a lone clause is entered at its allocate
      WriteTerm(first, Placed(moved, 1, 0));
    } else {
      SetClauseFields(first, 1, ReadTerm(first).code + 1, 0);
    }
    blank(second, true);
    chain->count = 1;
    chain->last = first;
    return true;
  }
  if (isLast) {
    // The index is told before the record is blanked, because the clause's choice cell is read
    // from that record.
    ClauseLeavesIndex(ReadTerm(record).code, ReadTerm(previous).code, 0);
    blank(record, true);
    SetClauseNext(previous, 0);
    StoreInstruction(ReadTerm(previous).code, MakeInstruction(OP_trust));
    chain->count = n - 1;
    chain->last = previous;
    return true;
  }
  if (isFirst) {
    int32_t second = ReadTerm(first).next;
    Term moved = ReadTerm(second);
    int32_t choice = ReadTerm(first).code;
    // With choice cells 100, 200 and 300 for the first three clauses, cell 100 becomes a try with
    // alternative 300 and cell 101 a jump to 201. The head keeps code 100. Clause 2's record is
    // blanked, but its code from 201 on is still executed and must stay in place.
    ClauseLeavesIndex(choice, 0, moved.code);
    StoreInstruction(choice, MakeInstruction(OP_try, ReadInstruction(moved.code).a));
    // The first record keeps its entry point, which now leads into clause 2's code.
    StoreInstruction(choice + 1, MakeInstruction(OP_jump, SkipJumps(moved.code + 1)));
    moved.code = choice;
    WriteTerm(first, Placed(moved, 1, moved.next));
    blank(second, false);
    chains_.At(moved.next).previous = first;
  } else {
    int32_t following = ReadTerm(record).next;
    ClauseLeavesIndex(ReadTerm(record).code, ReadTerm(previous).code, ReadTerm(following).code);
    SetClauseNext(previous, following);
    blank(record, false);
    // The clause before may be the head or a later one, so its try or retry is kept and only the
    // alternative now skips the removed clause.
    Instruction choice = ReadInstruction(ReadTerm(previous).code);
    choice.a = ReadTerm(following).code;
    StoreInstruction(ReadTerm(previous).code, choice);
    chains_.At(following).previous = previous;
  }
  chain->count = n - 1;
  NumbersChanged(first);
  return true;
}

int TEngine::RemovePredicate(const std::string& name, int arity) {
  ScopedFlag edit(chainEditing_);
  int32_t n = 0;
  int32_t first = FindPredicate(name, arity, &n);
  if (!first) return 1;
  // The link and the count are taken before the head is reset to a functor symbol, which clears
  // its link. In the loop, too, next is read before the record is blanked.
  int32_t record = ReadTerm(first).next;
  SetClauseFields(first, 0, 0, 0);
  ForgetChain(first);
  for (int32_t i = 2; i <= n && record >= FirstSymbol; ++i) {
    int32_t next = ReadTerm(record).next;
    WriteTerm(record, Term{});
    record = next;
  }
  // the blank records at the top go, as a removed last record does: a table that clauses filled has room again
  while (SymbolTop() > first && ReadTerm(SymbolTop()).Blank()) SetSymbolTop(SymbolTop() - 1);
  return 1;
}

namespace {

// What the comparison of two clauses compares of an instruction, besides its operation code.
enum class Compared { FrameSize, Return, RelativeAddress, Nothing, Text, A, AB };

// Chooses the operands that matter for equality, for CompareClauses and ClauseHash alike. An
// operation not listed here has both operands compared, so one whose operand depends on the
// clause's place in the code needs its own case.
Compared ComparedOf(uint16_t op) {
  switch (op) {
    case OP_allocate: return Compared::FrameSize;
    case OP_deallocate_return: return Compared::Return;
    case OP_jump:
    case OP_try:
    case OP_retry:
    case OP_mark_or:
    case OP_mark_ite: return Compared::RelativeAddress;
    case OP_trust:
    case OP_unmark_fail:
    case OP_unmark:
    case OP_cut:
    case OP_cut_local:
    case OP_answer: return Compared::Nothing;
    // The kind (double- or single-quoted) is compared too: the texts alone would
    // make "abc" and 'abc' the same clause.
    case OP_set_string:
    case OP_unify_string:
    case OP_get_dstring:
    case OP_get_sstring:
    case OP_put_dstring:
    case OP_put_sstring: return Compared::Text;
    case OP_set_end:
    case OP_unify_end:
    case OP_set_variable:
    case OP_set_value:
    case OP_set_constant:
    case OP_set_number:
    case OP_unify_variable:
    case OP_unify_value:
    case OP_unify_constant:
    case OP_unify_number: return Compared::A;
    default: return Compared::AB;
  }
}

}  // namespace

// Compares two clauses given by the cell before their code, so the choice instructions themselves
// play no part. Gives 1 when both reach deallocate_return without a difference, and 0 otherwise,
// also when either runs past the code top.
int TEngine::CompareClauses(int32_t code1, int32_t code2) {
  const int32_t start1 = SkipJumps(code1 + 1);
  const int32_t start2 = SkipJumps(code2 + 1);
  const int32_t top = GetCodeTop();
  for (int32_t i = 0;; ++i) {
    int32_t at1 = start1 + i;
    int32_t at2 = start2 + i;
    if (at1 < 1 || at2 < 1 || at1 > top || at2 > top) return 0;
    Instruction x = ReadInstruction(at1);
    Instruction y = ReadInstruction(at2);
    if (i == 0 && (x.op != OP_allocate || y.op != OP_allocate)) return 0;
    if (x.op != y.op) return 0;
    switch (ComparedOf(x.op)) {
      case Compared::FrameSize:
        if (x.b != y.b) return 0;
        break;
      case Compared::Return: return 1;
      case Compared::RelativeAddress:
        // Addresses are compared by distance from the clause's start: a jump to 110 in a clause
        // starting at 101 equals one to 210 in a clause starting at 201, both being 9 away.
        if (x.a - start1 != y.a - start2) return 0;
        break;
      case Compared::Nothing: break;
      case Compared::Text:
        if (x.b != y.b || CompareQuoted(x.a, y.a, true) != 0) return 0;
        break;
      case Compared::A:
        if (x.a != y.a) return 0;
        break;
      case Compared::AB:
        if (x.a != y.a || x.b != y.b) return 0;
        break;
    }
  }
}

// Mixes in the same operands that CompareClauses looks at. The two must stay in step, or identical
// clauses could get different hashes. Equal hashes do not prove equality.
uint64_t TEngine::ClauseHash(int32_t code) {
  const int32_t start = SkipJumps(code + 1);
  const int32_t top = GetCodeTop();
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (int32_t at = start; at >= 1 && at <= top; ++at) {
    const Instruction x = ReadInstruction(at);
    mix(x.op);
    switch (ComparedOf(x.op)) {
      case Compared::FrameSize: mix(x.b); break;
      case Compared::Return: return h;
      case Compared::RelativeAddress: mix(static_cast<uint32_t>(x.a - start)); break;
      case Compared::Nothing: break;
      case Compared::Text:
        mix(x.b);
        mix(std::hash<std::string>()(QuotedText(x.a)));
        break;
      case Compared::A: mix(static_cast<uint32_t>(x.a)); break;
      case Compared::AB:
        mix(static_cast<uint32_t>(x.a));
        mix(x.b);
        break;
    }
  }
  return h;  // (past the code top CompareClauses finds nothing identical)
}

// The position of the first clause from `first` (within `count`) whose code equals the
// clause at choice cell `code`, and its record; 0 when none.
static int32_t FirstIdentical(TEngine& engine, int32_t first, int32_t count, int32_t code, int32_t* found = nullptr) {
  int32_t record = first;
  for (int32_t k = 1; k <= count && record >= FirstSymbol; ++k) {
    if (engine.CompareClauses(engine.ReadTerm(record).code, code) == 1) {
      if (found) *found = record;
      return k;
    }
    record = engine.ReadTerm(record).next;
  }
  return 0;
}

// Looks for an older clause identical to the newest; the newest is removed in every case.
// Gives the matching position (0 when none) and, with `removeMatch`, removes the match too.
static int MatchNewest(TEngine& engine, const std::string& name, int arity, bool removeMatch,
                       bool* removed) {
  *removed = false;
  int32_t n = 0;
  int32_t first = engine.FindPredicate(name, arity, &n);
  if (n == 0) return 0;
  if (n >= 2) {
    int32_t lastCode = engine.ReadTerm(engine.LastClause(first)).code;
    // The search stops at n - 1 so that the newest clause cannot match itself.
    if (int k = FirstIdentical(engine, first, n - 1, lastCode)) {
      // The match goes first, while its position k still holds; -1 then finds the last clause
      // afresh. With two identical clauses, the first call leaves a lone clause and the second
      // turns the record back into a functor symbol.
      if (removeMatch) *removed = engine.RemoveClause(k, name, arity);
      bool newest = engine.RemoveClause(-1, name, arity);
      if (!removeMatch) *removed = newest;
      return k;
    }
  }
  engine.RemoveClause(-1, name, arity);
  return 0;
}

int TEngine::RetractDuplicate(const std::string& name, int arity) {
  bool removed = false;
  return MatchNewest(*this, name, arity, true, &removed) && removed ? 1 : 0;
}

int TEngine::FindDuplicate(const std::string& name, int arity, int* position) {
  bool removed = false;
  int k = MatchNewest(*this, name, arity, false, &removed);
  if (k && position) *position = k;
  return k && removed ? 1 : 0;
}

// The probe's clause as CompareClauses takes it (the cell before its allocate), or 0 when there is no probe.
int32_t TEngine::ProbeClause() const {
  const Term& probe = ReadTerm(ProbeRecord);
  // CompareClauses starts one cell after the one it is given, so 1 is taken off to make it start
  // at the allocate.
  return ProbeRecord && probe.clause == -1 && probe.code > 0 ? probe.code - 1 : 0;
}

int32_t TEngine::MatchProbe(const std::string& name, int arity, int32_t* record) {
  const int32_t probe = ProbeClause();
  if (!probe) return 0;
  int32_t n = 0;
  const int32_t first = FindPredicate(name, arity, &n);
  if (n == 0) return 0;
  // a lone clause's record holds its allocate, a chained one its choice cell
  if (n == 1) {
    if (CompareClauses(ReadTerm(first).code - 1, probe) != 1) return 0;
    if (record) *record = first;
    return 1;
  }
  return FirstIdentical(*this, first, n, probe, record);
}

// Finds the record of the first clause equal to the probe, or 0, and hands back the predicate's
// head in first. A lone clause has no choice cell to look an index up by, so it goes to
// MatchProbe.
int32_t TEngine::ProbeMatchRecord(const std::string& name, int arity, int32_t& first) {
  int32_t n = 0;
  first = FindPredicate(name, arity, &n);
  if (const int32_t probe = ProbeClause(); probe && n >= 2) {
    // a chain of a few clauses is compared clause by clause; a longer one gets the index a call
    // would make, which then follows the clauses added and removed
    const int32_t firstCell = ReadTerm(first).code;
    // A chain of 7 gets no new index here, but one it already has is still tried below.
    if (n >= IndexedRetractClauses && !SlotOf(firstCell)) BuildClauseIndex(firstCell);
    if (int32_t found = 0; IndexedIdentical(firstCell, probe, found)) return found;
  }
  int32_t record = 0;
  MatchProbe(name, arity, &record);
  return record;
}

void TEngine::DropProbe() {
  ScopedFlag edit(chainEditing_);
  int32_t record = ProbeRecord;
  // Cleared before the check, so the probe is forgotten even when its record no longer holds one.
  ProbeRecord = 0;
  if (record < FirstSymbol || ReadTerm(record).clause != -1) return;
  WriteTerm(record, Term{});
  if (record == SymbolTop()) SetSymbolTop(record - 1);
}

int32_t TEngine::LargestClauseCount(int32_t* largestFirst) {
  int32_t most = 0, at = 0;
  for (int32_t r = FirstSymbol; r <= SymbolTop(); ++r) {
    // Counts a chain only from the record that a lookup by name and arity would find. Between
    // equal counts the lower record wins.
    if (!Chained(ReadTerm(r)) || FirstRecordOf(KeyId(ReadTerm(r).name, ReadTerm(r).arity), Chained) != r) continue;
    int32_t n = CountClauses(r);
    if (n > most) {
      most = n;
      at = r;
    }
  }
  if (largestFirst) *largestFirst = at;
  return most;
}

// Takes back a record that RegisterClause added. Only records and links change; unlike
// RemoveRecord, this rewrites no choice cell.
void TEngine::DropUnlinkedClause(int32_t first, int32_t record) {
  if (record == ProbeRecord) return DropProbe();
  ScopedFlag edit(chainEditing_);
  if (record == first) {
    // the predicate's only record: it becomes a functor symbol again
    SetClauseFields(record, 0, 0, 0);
    ForgetChain(record);
    return;
  }
  // With a current cache that has the record as last, its previous is known at once; otherwise the
  // links are followed from the head, stopping at the end or at a record linked to itself.
  ChainInfo* chain = KnownChain(first) && chains_.At(first).last == record ? &chains_.At(first) : nullptr;
  int32_t previous = chain ? chains_.At(record).previous : first;
  while (!chain && previous && ReadTerm(previous).next != record) {
    int32_t next = ReadTerm(previous).next;
    previous = next == previous ? 0 : next;
  }
  if (previous) SetClauseNext(previous, 0);
  Term blank;
  WriteTerm(record, blank);
  if (record == SymbolTop()) SetSymbolTop(record - 1);
  if (chain) {
    --chain->count;
    chain->last = previous;
  } else {
    // Without usable cached information there is no count to correct, so it is dropped.
    ForgetChain(first);
  }
}

}  // namespace quorvel
