#include "Engine.h"

namespace quorvel {

namespace {

// The clause now held at a new place in the chain.
Term Placed(Term from, int32_t clause, int32_t next) {
  from.clause = static_cast<int16_t>(clause);
  from.next = next;
  return from;
}

// Where a run of jumps from `address` leads; bounded so that a cycle cannot hang.
int32_t SkipJumps(const TEngine& engine, int32_t address) {
  for (int32_t hops = 0; hops <= engine.GetCodeTop(); ++hops) {
    Instruction i = engine.ReadInstruction(address);
    if (i.op != OP_jump) break;
    address = i.a;
  }
  return address;
}

}  // namespace

int32_t TEngine::RegisterSymbol(const std::string& name, int arity) {
  const auto& records = RecordsNamed(name, arity);
  if (!records.empty()) return records.front();
  Term t;
  t.name = name;
  t.arity = static_cast<uint16_t>(arity);
  return AppendTerm(t);
}

int32_t TEngine::RegisterClause(const std::string& name, int arity, int32_t* made) {
  for (int32_t r : RecordsNamed(name, arity)) {
    if (ReadTerm(r).clause == 0) {
      SetClauseFields(r, 1, 0, 0);
      if (made) *made = r;
      return r;
    }
  }
  int32_t count = 0;
  int32_t first = FindPredicate(name, arity, &count);
  Term t;
  t.name = name;
  t.arity = static_cast<uint16_t>(arity);
  t.clause = static_cast<int16_t>(first ? count + 1 : 1);
  int32_t record = AppendTerm(t);
  if (made) *made = record;
  if (!record) return 0;
  if (!first) return record;
  SetClauseNext(NthClause(first, count), record);
  return first;
}

int32_t TEngine::CountClauses(int32_t record) {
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

int32_t TEngine::NthClause(int32_t first, int32_t n) {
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
  for (int32_t r : RecordsNamed(name, arity)) {
    const Term& t = ReadTerm(r);
    if (t.clause == 1 && t.code > 0) {
      if (count) *count = CountClauses(r);
      return r;
    }
  }
  if (count) *count = 0;
  return 0;
}

int32_t TEngine::CountByName(const std::string& name, int arity) {
  const auto& records = RecordsNamed(name, arity);
  return records.empty() ? 0 : CountClauses(records.front());
}

int32_t TEngine::FirstClauseCode(const std::string& name, int arity, int32_t* record) {
  for (int32_t r : RecordsNamed(name, arity)) {
    const Term& t = ReadTerm(r);
    if (t.clause == 1) {
      if (record) *record = r;
      return t.code;
    }
  }
  if (record) *record = 0;
  return 0;
}

void TEngine::Renumber(int32_t first, int32_t n) {
  int32_t record = first;
  for (int32_t i = 1; i <= n && record >= FirstSymbol; ++i) {
    Term t = ReadTerm(record);
    if (i == n && n > 1) {
      SetClauseFields(record, static_cast<int16_t>(i), t.code, 0);
      StoreInstruction(t.code, MakeInstruction(OP_trust));
      return;
    }
    SetClauseFields(record, static_cast<int16_t>(i), t.code, t.next);
    record = t.next;
  }
}

int TEngine::MoveLastToFront(const std::string& name, int arity) {
  int32_t n = 0;
  int32_t first = FindPredicate(name, arity, &n);
  if (n == 0) return 0;
  if (n == 1) return 1;
  int32_t last = NthClause(first, n);
  const Term oldFirst = ReadTerm(first);
  const Term oldLast = ReadTerm(last);
  WriteTerm(first, Placed(oldLast, 1, last));
  if (n == 2) {
    WriteTerm(last, Placed(oldFirst, 2, 0));
    StoreInstruction(oldLast.code, MakeInstruction(OP_try, oldFirst.code));
    StoreInstruction(oldFirst.code, MakeInstruction(OP_trust));
    return 1;
  }
  // The old first clause keeps its link to the old second; Renumber cuts the old last link.
  WriteTerm(last, oldFirst);
  StoreInstruction(oldLast.code, MakeInstruction(OP_try, oldFirst.code));
  Instruction choice = ReadInstruction(oldFirst.code);
  choice.op = OP_retry;
  StoreInstruction(oldFirst.code, choice);
  Renumber(first, n);
  return 1;
}

int TEngine::MoveLastTo(int k, const std::string& name, int arity) {
  if (k == 1) return MoveLastToFront(name, arity);
  int32_t n = 0;
  int32_t first = FindPredicate(name, arity, &n);
  if (n == 0) return 0;
  if (k == 0 || k >= n) {
    RemoveClause(-1, name, arity);
    return 0;
  }
  if (n == 1 || k < 0) return 1;
  int32_t before = NthClause(first, k - 1);
  int32_t at = NthClause(first, k);
  int32_t last = NthClause(first, n);
  int32_t lastChoice = ReadTerm(last).code;
  SetClauseNext(before, last);
  SetClauseNext(last, at);
  Instruction choice = ReadInstruction(ReadTerm(before).code);
  choice.a = lastChoice;
  StoreInstruction(ReadTerm(before).code, choice);
  StoreInstruction(lastChoice, MakeInstruction(OP_retry, ReadTerm(at).code));
  Renumber(first, n);
  return 1;
}

bool TEngine::RemoveClause(int k, const std::string& name, int arity) {
  int32_t n = 0;
  int32_t first = FindPredicate(name, arity, &n);
  if (k == -1) k = n;
  if (n == 0 || k <= 0 || k > n) return false;
  auto blank = [this](int32_t record, bool lowerTop) {
    WriteTerm(record, Term{});
    if (lowerTop && record == SymbolTop()) SetSymbolTop(record - 1);
  };
  if (n == 1) {
    SetClauseFields(first, 0, 0, 0);  // name, arity and text stay: a functor symbol again
    return true;
  }
  if (n == 2) {
    int32_t second = ReadTerm(first).next;
    if (k == 1) {
      Term moved = ReadTerm(second);
      moved.code += 1;  // a lone clause is entered at its allocate
      WriteTerm(first, Placed(moved, 1, 0));
    } else {
      SetClauseFields(first, 1, ReadTerm(first).code + 1, 0);
    }
    blank(second, true);
    return true;
  }
  if (k == n) {
    int32_t previous = NthClause(first, n - 1);
    blank(NthClause(first, n), true);
    StoreInstruction(ReadTerm(previous).code, MakeInstruction(OP_trust));
    Renumber(first, n - 1);
    return true;
  }
  if (k == 1) {
    int32_t second = ReadTerm(first).next;
    Term moved = ReadTerm(second);
    int32_t choice = ReadTerm(first).code;
    StoreInstruction(choice, MakeInstruction(OP_try, ReadInstruction(moved.code).a));
    // The first record keeps its entry point, which now leads into clause 2's code.
    StoreInstruction(choice + 1, MakeInstruction(OP_jump, SkipJumps(*this, moved.code + 1)));
    moved.code = choice;
    WriteTerm(first, Placed(moved, 1, moved.next));
    blank(second, false);
    Renumber(first, n - 1);
    return true;
  }
  int32_t previous = NthClause(first, k - 1);
  int32_t removed = ReadTerm(previous).next;
  int32_t following = ReadTerm(removed).next;
  SetClauseNext(previous, following);
  blank(removed, false);
  Instruction choice = ReadInstruction(ReadTerm(previous).code);
  choice.a = ReadTerm(following).code;
  StoreInstruction(ReadTerm(previous).code, choice);
  Renumber(first, n - 1);
  return true;
}

int TEngine::RemovePredicate(const std::string& name, int arity) {
  int32_t n = 0;
  int32_t first = FindPredicate(name, arity, &n);
  if (!first) return 1;
  int32_t record = ReadTerm(first).next;
  SetClauseFields(first, 0, 0, 0);
  for (int32_t i = 2; i <= n && record >= FirstSymbol; ++i) {
    int32_t next = ReadTerm(record).next;
    WriteTerm(record, Term{});
    record = next;
  }
  return 1;
}

int TEngine::CompareClauses(int32_t code1, int32_t code2) {
  const int32_t start1 = SkipJumps(*this, code1 + 1);
  const int32_t start2 = SkipJumps(*this, code2 + 1);
  const int32_t top = GetCodeTop();
  for (int32_t i = 0;; ++i) {
    int32_t at1 = start1 + i;
    int32_t at2 = start2 + i;
    if (at1 < 1 || at2 < 1 || at1 > top || at2 > top) return 0;
    Instruction x = ReadInstruction(at1);
    Instruction y = ReadInstruction(at2);
    if (i == 0 && (x.op != OP_allocate || y.op != OP_allocate)) return 0;
    if (x.op != y.op) return 0;
    switch (x.op) {
      case OP_allocate:
        if (x.b != y.b) return 0;
        break;
      case OP_deallocate_return:
        return 1;
      case OP_jump:
      case OP_try:
      case OP_retry:
      case OP_mark_or:
      case OP_mark_ite:
        if (x.a - start1 != y.a - start2) return 0;
        break;
      case OP_trust:
      case OP_unmark_fail:
      case OP_unmark:
      case OP_cut:
      case OP_cut_local:
      case OP_answer:
        break;
      // The kind (double- or single-quoted) is compared too: the texts alone would
      // make "abc" and 'abc' the same clause.
      case OP_set_string:
      case OP_unify_string:
      case OP_get_dstring:
      case OP_get_sstring:
      case OP_put_dstring:
      case OP_put_sstring:
        if (x.b != y.b || CompareQuoted(x.a, y.a, true) != 0) return 0;
        break;
      case OP_set_end:
      case OP_unify_end:
      case OP_set_variable:
      case OP_set_value:
      case OP_set_constant:
      case OP_set_number:
      case OP_unify_variable:
      case OP_unify_value:
      case OP_unify_constant:
      case OP_unify_number:
        if (x.a != y.a) return 0;
        break;
      default:
        if (x.a != y.a || x.b != y.b) return 0;
        break;
    }
  }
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
    int32_t lastCode = engine.ReadTerm(engine.NthClause(first, n)).code;
    int32_t record = first;
    for (int k = 1; k < n && record >= FirstSymbol; ++k) {
      if (engine.CompareClauses(engine.ReadTerm(record).code, lastCode) == 1) {
        if (removeMatch) *removed = engine.RemoveClause(k, name, arity);
        bool newest = engine.RemoveClause(-1, name, arity);
        if (!removeMatch) *removed = newest;
        return k;
      }
      record = engine.ReadTerm(record).next;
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

void TEngine::DropUnlinkedClause(int32_t first, int32_t record) {
  if (record == first) {
    // the predicate's only record: it becomes a functor symbol again
    SetClauseFields(record, 0, 0, 0);
    return;
  }
  int32_t previous = first;
  while (previous && ReadTerm(previous).next != record) {
    int32_t next = ReadTerm(previous).next;
    previous = next == previous ? 0 : next;
  }
  if (previous) SetClauseNext(previous, 0);
  Term blank;
  WriteTerm(record, blank);
  if (record == SymbolTop()) SetSymbolTop(record - 1);
}

}  // namespace quorvel
