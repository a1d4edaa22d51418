// factstolist/2: the facts of a predicate run one after another, each ended by a planted collect_fact.
#include <algorithm>

#include "Engine.h"

namespace quorvel {

namespace {

// Gives the patched return of a fact starting at `allocate`, or 0 when the clause calls a goal.
int32_t FactReturn(const TEngine& engine, int32_t allocate) {
  if (engine.ReadInstruction(allocate).op != OP_allocate) return 0;
  for (int32_t at = allocate + 1; at <= engine.GetCodeTop(); ++at) {
    uint16_t op = engine.ReadInstruction(at).op;
    if (op == OP_call || op == OP_call_builtin) return 0;
    if (op == OP_deallocate_return || op == OP_collect_fact) return at;
  }
  return 0;
}

void Unpatch(TEngine& engine, int32_t at) {
  Instruction i = engine.ReadInstruction(at);
  if (i.op != OP_collect_fact) return;
  i.op = OP_deallocate_return;
  engine.StoreInstruction(at, i);
}

}  // namespace

void TEngine::FinishCollection(TEngine& engine) {
  TEngine::FactCollection& f = engine.Facts;
  f.active = false;
  engine.Deallocate(FrameTrace::Silent);
  engine.PushHeap(Cell{REF, f.first});
  engine.PushHeap(f.result);
  if (engine.Unify(engine.H - 1, engine.H)) engine.P = f.callAt + 1;
  else engine.Fail();
}

// The clause after the current one, following the choice slots.
int32_t TEngine::NextClause(TEngine& engine) {
  TEngine::FactCollection& f = engine.Facts;
  f.slot = engine.ReadInstruction(f.slot).a;
  ++f.index;
  f.last = f.index >= f.count || engine.ReadInstruction(f.slot).op != OP_retry;
  return engine.SkipJumps(f.slot + 1);
}

// Runs the head code of the next fact from `allocate` on, skipping rules; ends the collection
// after the last clause.
void TEngine::StartClause(TEngine& engine, int32_t allocate) {
  TEngine::FactCollection& f = engine.Facts;
  for (;;) {
    if (int32_t ret = FactReturn(engine, allocate)) {
      Instruction i = engine.ReadInstruction(ret);
      i.op = OP_collect_fact;
      engine.StoreInstruction(ret, i);
      f.patched = ret;
      engine.PushHeap(Cell{f.symbol, f.arity});
      f.functor = engine.H;
      for (int k = 1; k <= f.arity; ++k) {
        engine.PushHeap(Cell{REF, engine.H + 1});
        engine.A[k] = Cell{REF, engine.H};
      }
      int count = engine.ReadInstruction(allocate).b;
      engine.N = count;
      std::fill(engine.X.begin() + 1, engine.X.begin() + 1 + count, Cell{});
      engine.P = allocate + 1;
      return;
    }
    if (f.last) {
      engine.WriteHeap(f.tail, Cell{NIL, f.tail});
      FinishCollection(engine);
      return;
    }
    allocate = NextClause(engine);
  }
}

bool TEngine::StartFactCollection(const std::string& name, int arity, int32_t callAt, Cell result) {
  TEngine& engine = *this;
  TEngine::FactCollection& f = engine.Facts;
  if (f.active) Unpatch(engine, f.patched);  // a collection that never finished
  f.active = false;
  engine.Allocate(true, engine.N, FrameTrace::Silent);
  int32_t count = 0;
  int32_t first = arity < 0 ? 0 : engine.FindPredicate(name, arity, &count);
  if (!first || count == 0) {
    engine.Deallocate(FrameTrace::Silent);
    return false;
  }

  f = TEngine::FactCollection{};
  f.active = true;
  f.symbol = engine.RegisterSymbol(name, arity);
  f.arity = arity;
  f.count = count;
  f.index = 1;
  f.last = count == 1;
  f.slot = count == 1 ? engine.ReadTerm(first).code - 1 : engine.ReadTerm(first).code;
  f.frame = engine.E;
  f.callAt = callAt;
  f.result = result;
  engine.PushHeap(Cell{LIST, 0});
  f.first = f.tail = engine.H;
  StartClause(engine, engine.SkipJumps(f.slot + 1));
  return true;
}

void TEngine::CollectFact() {
  FactCollection& f = Facts;
  bool current = f.active && P == f.patched && E == f.frame && ReadHeap(f.tail) == Cell{LIST, 0};
  Unpatch(*this, P);
  if (!current) {
    // left behind by a collection that never finished: an ordinary return
    if (P == f.patched) f.active = false;
    Deallocate(FrameTrace::Clause);
    return;
  }
  PushHeap(Cell{STR, f.functor});
  WriteHeap(f.tail, Cell{LIST, H});
  if (f.last) {
    PushHeap(Cell{NIL, H + 1});
    FinishCollection(*this);
    return;
  }
  PushHeap(Cell{LIST, 0});
  f.tail = H;
  StartClause(*this, NextClause(*this));
}

}  // namespace quorvel
