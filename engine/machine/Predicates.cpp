#include "Engine.h"

namespace quorvel {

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
  int32_t count = 0;
  while (record >= FirstSymbol && record <= SymbolTop()) {
    ++count;
    int32_t next = ReadTerm(record).next;
    if (next == record) {
      ReportRunError(1, "Run Time Error, predicate registration");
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
      ReportRunError(1, "Run Time Error, predicate registration");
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
