// Frames, choice points, backtracking, cut and answers.
#include "Engine.h"

#include <algorithm>
#include <cstring>

// Operations marked always_inline are inlined into the run loop (one unit) and stay callable from elsewhere.
#pragma GCC diagnostic ignored "-Wattributes"

namespace quorvel {

// Environment frame at e:       (previous E, 1) (CP) (cut barrier) (K) X1..XK
// Choice point at c, n = arity: (n, 2) (E) (CP) (previous B) (alternative) (TR, N) (H, K) A1..An X1..XK
// (N: the clause's variable registers, K <= N: those kept; the header comes first, so that reading it
// never waits for n)
namespace {
constexpr int EnvHeader = 4;
constexpr int ChoiceHeader = 7;

// Frames save a few registers at a time: short copies are done in place rather than by a library call.
[[gnu::always_inline]] inline void CopyCells(Cell* to, const Cell* from, int32_t n) {
  switch (n) {
    case 16: to[15] = from[15]; [[fallthrough]];
    case 15: to[14] = from[14]; [[fallthrough]];
    case 14: to[13] = from[13]; [[fallthrough]];
    case 13: to[12] = from[12]; [[fallthrough]];
    case 12: to[11] = from[11]; [[fallthrough]];
    case 11: to[10] = from[10]; [[fallthrough]];
    case 10: to[9] = from[9]; [[fallthrough]];
    case 9: to[8] = from[8]; [[fallthrough]];
    case 8: to[7] = from[7]; [[fallthrough]];
    case 7: to[6] = from[6]; [[fallthrough]];
    case 6: to[5] = from[5]; [[fallthrough]];
    case 5: to[4] = from[4]; [[fallthrough]];
    case 4: to[3] = from[3]; [[fallthrough]];
    case 3: to[2] = from[2]; [[fallthrough]];
    case 2: to[1] = from[1]; [[fallthrough]];
    case 1: to[0] = from[0]; [[fallthrough]];
    case 0: return;
    default: std::copy_n(from, n, to);
  }
}
[[gnu::always_inline]] inline void ClearCells(Cell* to, int32_t n) {
  switch (n) {
    case 8: to[7] = Cell{}; [[fallthrough]];
    case 7: to[6] = Cell{}; [[fallthrough]];
    case 6: to[5] = Cell{}; [[fallthrough]];
    case 5: to[4] = Cell{}; [[fallthrough]];
    case 4: to[3] = Cell{}; [[fallthrough]];
    case 3: to[2] = Cell{}; [[fallthrough]];
    case 2: to[1] = Cell{}; [[fallthrough]];
    case 1: to[0] = Cell{}; [[fallthrough]];
    case 0: return;
    default: std::fill_n(to, n, Cell{});
  }
}
}  // namespace

[[gnu::always_inline]] int32_t TEngine::FrameTop() const {
  if (E > B) return E + ReadFrame(E + 3).tag + EnvHeader;
  return B + ReadFrame(B).tag + ReadFrame(B + 5).value + ChoiceHeader;
}

// Where a cut in the clause being entered cuts to: below the choice point made for its
// predicate's clauses when the clause was entered by it, else the newest choice point.
[[gnu::always_inline]] int32_t TEngine::ClauseBarrier() {
  if (!FreshChoicePoint) return B;
  FreshChoicePoint = false;
  return B > 0 ? ReadFrame(B + 3).tag : 0;
}

[[gnu::always_inline]] void TEngine::Allocate(bool stay, int count, FrameTrace trace) {
  if (trace != FrameTrace::Silent && Tracing()) TraceClauseStart();
  const int32_t barrier = ClauseBarrier();
  int32_t e;
  if (E == 0 && B != 1) {
    e = 1;
    N = 0;
  } else {
    e = FrameTop();
  }
  if (E == 1 && !FrameLimitSet) {
    QueryFrameLimit = e;
    FrameLimitSet = true;
  }
  if (e >= 1 && e + 3 + N < Limits.frames) {
    Cell* f = FrameData() + e;
    f[0] = Cell{E, 1};
    f[1] = Cell{CP, 0};
    f[2] = Cell{barrier, 0};
    f[3] = Cell{N, 0};
    CopyCells(f + 4, &X[1], N);
  } else {
    WriteFrame(e, Cell{E, 1});
    WriteFrame(e + 1, Cell{CP, 0});
    WriteFrame(e + 2, Cell{barrier, 0});
    WriteFrame(e + 3, Cell{N, 0});
    for (int32_t k = 1; k <= N; ++k) WriteFrame(e + 3 + k, X[k]);
  }
  E = e;
  if (stay) return;
  // a clause starts with its variable registers unset: a variable that a path
  // never binds is made fresh where it is first used
  N = count;
  ClearCells(&X[1], count);
  ++P;
}

// A clause entered without a frame (Frameless): what its allocate would have done to the machine
// beside saving the registers, and a bank of cleared registers of its own.
[[gnu::always_inline]] void TEngine::EnterFrameless(int count, bool clear) {
  framelessBarrier_ = ClauseBarrier();
  NoteQueryFrameLimit();
  framelessCount_ = count;
  Vars = framelessX_.data();
  // a clause that writes each register before reading it finds none of what the last one left
  if (!clear) return;
  // the bank is the clause's own: clearing a few registers past its count costs nothing and needs no switch
  if (count <= 8) std::memset(static_cast<void*>(Vars + 1), 0, 8 * sizeof(Cell));
  else ClearCells(Vars + 1, count);
}

// The frame at f (which is E's, whole below the frame limit) goes: its caller's registers and
// environment come back; gives the continuation it kept.
[[gnu::always_inline]] int32_t TEngine::PopFrame(const Cell* f) {
  N = f[3].tag;
  CopyCells(&X[1], f + 4, N);
  E = f[0].tag;
  return f[1].tag;
}

[[gnu::always_inline]] void TEngine::Deallocate(FrameTrace trace) {
  if (trace != FrameTrace::Silent && Tracing()) TraceClauseSuccess();
  if (E >= 1 && E + 3 < FrameEnd()) {
    const Cell* f = FrameData() + E;
    int32_t k = f[3].tag;
    if (k >= 0 && E + 3 + k < FrameEnd()) {
      P = PopFrame(f);
      return;
    }
  }
  P = ReadFrame(E + 1).tag;
  int32_t k = ReadFrame(E + 3).tag;
  for (int32_t i = 1; i <= k; ++i) X[i] = ReadFrame(E + 3 + i);
  N = k;
  E = ReadFrame(E).tag;
}

CallTarget& TEngine::NewTarget(int32_t symbol) {
  if (symbol < 0) symbol = 0;  // no symbol: its target has no clauses
  if (symbol >= static_cast<int32_t>(callTargets_.size())) {
    callTargets_.resize(symbol + 1);
    callTargetsData_ = callTargets_.data();
    callTargetsSize_ = static_cast<uint32_t>(callTargets_.size());
  }
  CallTarget& t = callTargets_[symbol];
  if (t.generation != CodeGeneration()) {
    const Term& f = ReadTerm(symbol);
    t = CallTarget{};
    // a name whose letter case counts was decided by its spelling where it was written
    t.builtin = LookupBuiltin(f.name, f.arity);
    if (const BuiltinRow* row = BuiltinRowFor(t.builtin); row && SpellingCounts(*row)) t.builtin = 0;
    t.key = KeyId(f.name, f.arity, true);
    t.generation = CodeGeneration();
  }
  return t;
}

void TEngine::NoteCallSite(int32_t at, int32_t code, const ClauseFilter* filter) {
  const auto offset = reinterpret_cast<const char*>(filter) - reinterpret_cast<const char*>(filters_.data());
  if (at < 1 || static_cast<uint32_t>(at) >= callSiteEnd_ || offset < 0 || offset > static_cast<ptrdiff_t>(UINT32_MAX)) return;
  callSites_[at] = CallSite{CallSiteEpoch(), code, static_cast<uint32_t>(offset), 0};
}

const ClauseFilter* TEngine::NewCallFilter(int32_t symbol) {
  if (static_cast<uint32_t>(symbol) >= callTargetsSize_) return nullptr;
  CallTarget& t = callTargetsData_[symbol];
  if (P != t.code) return nullptr;
  // (a lone clause, or clauses that start unusually, are remembered as none)
  t.filterSlot = 0;
  t.filterStamp = CodeStamp();
  if (ReadInstruction(P).op != OP_try) return nullptr;
  const ClauseFilter& f = FilterOf(P);
  if (!f.allocate) return nullptr;
  t.filterSlot = filterSlots_[P];
  return &f;
}

[[gnu::always_inline]] bool TEngine::CallPredicate(int32_t symbol, int arity, bool beforeReturn) {
  BeginCall();
  CallTarget& target = Target(symbol);
  if (target.builtin) {
    if (InFramelessClause()) MakeClauseFrame();
    ExecuteBuiltin(target.builtin, arity);
    return false;
  }
  if (target.stamp != TermStamp()) RefreshTarget(target);
  if (target.arity != arity) return CallUndefined(symbol, arity, beforeReturn);
  return EnterCode(target.code, arity, beforeReturn);
}

[[gnu::always_inline]] void TEngine::RefreshTarget(CallTarget& target) {
  int32_t r = FirstRecordOf(target.key, [](const Term& t) { return t.clause == 1 && t.code > 0; });
  const Term& t = ReadTerm(r);
  target.code = t.code;
  target.arity = r ? t.arity : -1;
  target.stamp = TermStamp();
  target.filterStamp = 0;
}

// A call of a predicate without clauses: the library may define it now, else the call fails.
bool TEngine::CallUndefined(int32_t symbol, int arity, bool beforeReturn) {
  if (UnknownCall(ReadTerm(symbol).name, arity)) {
    CallTarget& target = Target(symbol);
    RefreshTarget(target);
    if (target.arity == arity) return EnterCode(target.code, arity, beforeReturn);
  }
  Fail();
  return false;
}

[[gnu::always_inline]] bool TEngine::EnterCode(int32_t code, int arity, bool beforeReturn) {
  CallArity = arity;
  // CP is already a clause's continuation when it runs without a frame
  if (LeftFrameless(code)) return true;
  if (beforeReturn && LastCall()) {
    // the caller's frame goes before the call: the callee returns straight to its continuation
    // (Deallocate without its checks: LastCall has found the frame whole)
    CP = PopFrame(FrameData() + E);
  } else {
    CP = P + 1;
  }
  P = code;
  return true;
}

// A call followed by the clause's return, with no disjunction or negation pending
// (their marks remember frames) and no trace (it shows every return). A callee saves
// its caller's registers, so the frame goes early only when that saves no more than
// the clause's own, or a few more (a callee that is a fact saves none, and the return
// through this clause's frame costs more than a few registers); a recursion then runs
// in one frame from its second level on.
[[gnu::always_inline]] bool TEngine::LastCall() const {
  // a frame past 1 was made whole below the frame limit, so its header is read directly
  if (E <= 1 || MarkTop() != 0 || Tracing()) return false;
  const int32_t saved = FrameData()[E + 3].tag;
  return saved <= N || (saved <= N + 8 && SavedBindings.empty());
}

bool TEngine::CallAtom(int32_t atom) {
  const std::string& name = AtomName(atom);
  if (int number = LookupBuiltin(name, 0)) {
    ExecuteBuiltin(number, 0);
    return true;
  }
  int32_t first = FindPredicate(name, 0);
  if (!first && !(UnknownCall(name, 0) && (first = FindPredicate(name, 0)))) return false;
  CallPredicate(first, 0);
  return true;
}

void TEngine::Try(int32_t alternative, bool advance, int32_t kept) {
  if (kept < 0) kept = N;
  int32_t c = E == 0 ? 1 : FrameTop();
  if (!FrameLimitSet) {
    QueryFrameLimit = c;
    FrameLimitSet = true;
  }
  FreshChoicePoint = true;
  int32_t n = CallArity;
  CallArity = 0;
  if (c >= 1 && n >= 0 && c + n + 6 + N < Limits.frames) {
    Cell* f = FrameData() + c;
    f[0] = Cell{n, 2};
    f[1] = Cell{E, 0};
    f[2] = Cell{CP, 0};
    f[3] = Cell{B, 0};
    f[4] = Cell{alternative, 0};
    f[5] = Cell{TR, N};
    f[6] = Cell{H, kept};
    CopyCells(f + ChoiceHeader, &A[1], n);
    CopyCells(f + ChoiceHeader + n, &X[1], kept);
  } else {
    WriteFrame(c, Cell{n, 2});
    WriteFrame(c + 1, Cell{E, 0});
    WriteFrame(c + 2, Cell{CP, 0});
    WriteFrame(c + 3, Cell{B, 0});
    WriteFrame(c + 4, Cell{alternative, 0});
    WriteFrame(c + 5, Cell{TR, N});
    WriteFrame(c + 6, Cell{H, kept});
    for (int32_t i = 1; i <= n; ++i) WriteFrame(c + 6 + i, A[i]);
    for (int32_t k = 1; k <= kept; ++k) WriteFrame(c + n + 6 + k, X[k]);
  }
  B = c;
  HB = std::max(H, TopMarkHeap());
  if (advance) ++P;
}

// ---- clause selection on the first argument

int32_t TEngine::ClauseAllocateCode(int32_t choiceCell) const {
  // backward too: once the first clause is retracted, the second is entered through the first's
  // choice cell, and after asserta its code lies below that cell (the hops are bounded)
  int32_t p = SkipJumps(choiceCell + 1, 3);
  return ReadInstruction(p).op == OP_allocate ? p : 0;
}

[[gnu::always_inline]] void TEngine::RestoreChoicePoint(bool setAlternative, int32_t alternative, int32_t n) {
  if (B >= 1 && n >= 0 && B + n + 6 < FrameEnd() && (!setAlternative || B + 4 < Limits.frames)) {
    Cell* f = FrameData() + B;
    E = f[1].tag;
    CP = f[2].tag;
    if (setAlternative) f[4] = Cell{alternative, 0};
    Cell trail = f[5];
    UntrailTo(trail.tag);
    TR = trail.tag;
    N = trail.value;
    CopyCells(&A[1], f + ChoiceHeader, n);
    // the registers kept (the others are not read again before they are written)
    const int32_t kept = f[6].value;
    if (kept >= 0 && B + n + 6 + kept < FrameEnd()) CopyCells(&X[1], f + ChoiceHeader + n, kept);
    else
      for (int32_t k = 1; k <= kept; ++k) X[k] = ReadFrame(B + n + 6 + k);
  } else {
    E = ReadFrame(B + 1).tag;
    CP = ReadFrame(B + 2).tag;
    if (setAlternative) WriteFrame(B + 4, Cell{alternative, 0});
    Cell trail = ReadFrame(B + 5);
    UntrailTo(trail.tag);
    TR = trail.tag;
    N = trail.value;
    for (int32_t i = 1; i <= n; ++i) A[i] = ReadFrame(B + 6 + i);
    const int32_t kept = ReadFrame(B + 6).value;
    for (int32_t k = 1; k <= kept; ++k) X[k] = ReadFrame(B + n + 6 + k);
  }
  if (SavedBindings.empty() || !ApplySavedBindings(B, n)) H = ReadFrame(B + 6).tag;
}

void TEngine::Retry(int32_t alternative) {
  FreshChoicePoint = true;
  RestoreChoicePoint(true, alternative, ReadFrame(B).tag);
  HB = std::max(H, TopMarkHeap());
  ++P;
}

void TEngine::Trust(bool advance) {
  FreshChoicePoint = false;
  const int32_t n = ReadFrame(B).tag;
  RestoreChoicePoint(false, 0, n);
  B = ReadFrame(B + 3).tag;
  HB = std::max(ChoiceHeap(B), TopMarkHeap());
  if (advance) ++P;
}

bool TEngine::ApplySavedBindings(int32_t b, int32_t n) {
  if (b <= 0 || SavedBindings.empty()) return false;
  for (int32_t i = 1; i <= n; ++i) {
    if (A[i].tag != REF) continue;
    for (const SavedBinding& s : SavedBindings) {
      if (s.choicePoint == b && X[s.reg] == A[i]) {
        A[i] = s.newCell;
        break;
      }
    }
  }
  while (!SavedBindings.empty() && SavedBindings.back().choicePoint > b) SavedBindings.pop_back();
  if (SavedBindings.empty() || SavedBindings.back().choicePoint < b) return false;
  while (!SavedBindings.empty() && SavedBindings.back().choicePoint == b) {
    X[SavedBindings.back().reg] = SavedBindings.back().newCell;
    SavedBindings.pop_back();
  }
  return true;
}

[[gnu::always_inline]] void TEngine::UntrailTo(int32_t trailTop) {
  tidied_.top = -1;
  if (!SavedBindings.empty()) return UntrailKeeping(trailTop);
  // (through the arrays, with the top in a local: a write through the store would make the
  // compiler read TR and the arrays' addresses again at every entry)
  const int32_t* const trail = TrailData();
  Cell* const heap = HeapData();
  for (int32_t i = trailTop + 1, top = TR; i <= top; ++i) {
    const int32_t a = i >= 1 && i < TrailEnd() ? trail[i] : 0;
    if (a >= 1 && a < HeapEnd()) StoreCell(heap[a], Cell{REF, a});
  }
}

// UntrailTo when saved bindings of the choice point are kept.
void TEngine::UntrailKeeping(int32_t trailTop) {
  for (int32_t i = trailTop + 1; i <= TR; ++i) {
    int32_t a = ReadTrail(i);
    Cell unbound{REF, a};
    bool kept = std::any_of(SavedBindings.begin(), SavedBindings.end(), [&](const SavedBinding& s) {
      return s.choicePoint == B && (s.oldCell == unbound || s.newCell == unbound);
    });
    if (!kept) WriteHeap(a, unbound);
  }
}

void TEngine::DropChoicePoint() {
  if (B > 0) B = ReadFrame(B + 3).tag;
}

bool TEngine::FailToCatcher() {
  while (!Catchers.empty() && Catchers.back().choice > B) Catchers.pop_back();
  for (size_t i = Catchers.size(); i-- > 0;) {
    const Catcher c = Catchers[i];
    if (!c.active) continue;
    Catchers.resize(i + 1);
    B = c.choice;
    while (MarkTop() > c.marks) PopMark();
    if (FindallBags.size() > c.bags) FindallBags.resize(c.bags);
    return true;
  }
  return false;
}

void TEngine::Fail() {
  if (InFramelessClause()) {
    LeaveFrameless();  // the clause is left, and nothing of it is traced
  } else if (E > B && Tracing()) {
    if (host_.FTraceAll) TraceClauseFailure();
    else DropFailedClause();
  }
  if (MarkTop() >= 2) {
    Mark bMark = ReadMark(MarkTop());
    Mark eMark = ReadMark(MarkTop() - 1);
    if (bMark.frame >= B) {
      // the construct that pushed the mark failed: resume at its alternative
      // with the bindings made since undone
      PopMark();
      PopMark();
      UntrailTo(eMark.saved);
      TR = std::min(TR, eMark.saved);
      P = bMark.alternative;
      Failed = false;
      if (E > eMark.frame) {
        int32_t g = E;
        while (ReadFrame(g).tag > eMark.frame) g = ReadFrame(g).tag;
        int32_t k = ReadFrame(g + 3).tag;
        for (int32_t i = 1; i <= k; ++i) X[i] = ReadFrame(g + 3 + i);
        N = k;
        E = ReadFrame(g).tag;
      }
      return;
    }
  }
  if (B == 0) {
    Failed = true;
    P = QueryEnd + 1;
    return;
  }
  Failed = false;
  P = ChoiceAlternative(B);
}

[[gnu::always_inline]] void TEngine::Cut() {
  if (B != 0 && E > 0) {
    B = InFramelessClause() ? framelessBarrier_ : ReadFrame(E + 2).tag;
    TidyTrail();
  }
  ++P;
}

[[gnu::always_inline]] void TEngine::CutLocal() {
  if (E > 0) {
    int32_t barrier = InFramelessClause() ? framelessBarrier_ : ReadFrame(E + 2).tag;
    if (B > barrier) {
      B = barrier;
      TidyTrail();
    }
  }
  ++P;
}

[[gnu::always_inline]] void TEngine::TidyTrail() {
  // nothing trailed or undone since the last tidy, under the same choice point: nothing to tidy (a
  // run that cuts again and again would otherwise pass over the entries the trail keeps every time)
  if (tidied_.top == TR && tidied_.choice == B && MarkTop() == 0) {
    HB = tidied_.heap;
    return;
  }
  TidyTrailEntries();
}

void TEngine::TidyTrailEntries() {
  // entries that an active mark may still undo are kept where they are
  int32_t markTrail = TopMarkTrail(), markHeap = TopMarkHeap();
  int32_t t = markTrail, h = markHeap;
  if (B > 0) {
    t = std::max(t, ReadFrame(B + 5).tag);
    h = std::max(h, ReadFrame(B + 6).tag);
  } else if (MarkTop() == 0) {
    HB = 0;
    return;
  }
  // (through the array, with the tops in locals: a write through the store would make the compiler
  // read TR again at every entry)
  int32_t* const trail = TrailData();
  int32_t top = t;
  for (int32_t i = t + 1, end = TR; i <= end; ++i) {
    const int32_t a = i >= 1 && i < TrailEnd() ? trail[i] : 0;
    if (a > h) continue;
    if (++top >= 1 && top < TrailEnd()) trail[top] = a;
  }
  TR = top;
  HB = h;
  // (a record is made only with B above 0: without a choice point or mark the tidy returned above)
  tidied_ = MarkTop() == 0 ? TidiedTrail{TR, B, h} : TidiedTrail{};
}

void TEngine::Answer() {
  if (QuietAnswers) {
    P = QueryEnd + 2;
    FlushTokens();
    return;
  }
  if ((B <= 1 && E <= QueryFrameLimit) || Failed) {
    P = QueryEnd + 2;
    if (!(Failed && Answered)) ReportAnswer();
  } else {
    ReportAnswer();
    Answered = true;
    Fail();
  }
}

void TEngine::ReportAnswer() {
  auto lineEnd = [this] { PutToken(OutputToken{OutputToken::LineEnd, 0, {}}); };
  if (Failed) {
    if (host_.ReportsAnswers) {
      FlushTokens();
      host_.AnswerReady(2);
      return;
    }
    lineEnd();
    PutText(MessageText(Msg::No), 1, true);
    return;
  }
  // each name the user wrote is printed once, from the register that holds it on
  // this path (a name may own several registers, one per branch of a disjunction)
  std::vector<std::pair<const std::string*, int32_t>> shown;
  for (int32_t i = 1; i <= QueryVarCount; ++i) {
    const std::string& name = QueryPrintNames[i];
    if (name.empty()) continue;
    bool seen = std::any_of(shown.begin(), shown.end(), [&](auto& s) { return *s.first == name; });
    if (seen) continue;
    int32_t reg = 0;
    for (int32_t j = 1; j <= QueryVarCount; ++j) {
      int32_t r = QueryVarRegisters[j];
      if (QueryVarNames[r] == name && (reg == 0 || X[r].tag != 0)) reg = r;
    }
    if (reg) shown.emplace_back(&name, reg);
  }
  if (host_.ReportsAnswers) {
    bool complete = true;
    for (const auto& [name, reg] : shown) {
      Cell c = X[reg];
      if (c.tag != REF && (c.tag < STR || c.tag > TUP)) continue;
      FlushTokens();
      WriteText(Host::EndPiece, std::string());  // output pending before the binding belongs to the printout
      PutText(*name + " = ");
      complete = (c.tag == REF ? WriteAt(Deref(c.value)) : WriteCell(c)) && complete;
      FlushTokens();
      host_.TakeAnswerLine();
    }
    FlushTokens();
    host_.AnswerReady(complete ? 1 : 2);
    return;
  }
  int32_t savedCount = QueryVarCount;
  QueryVarCount = static_cast<int32_t>(shown.size());  // FlushTokens puts each binding on its own line when > 1
  lineEnd();
  bool complete = true;
  for (const auto& [name, reg] : shown) {
    Cell c = X[reg];
    if (c.tag == REF) {
      PutToken(OutputToken{OutputToken::VariableName, 0, *name});
      PutText(" = ");
      complete = WriteAt(Deref(c.value)) && complete;
    } else if (c.tag >= STR && c.tag <= TUP) {
      PutToken(OutputToken{OutputToken::VariableName, 0, *name});
      PutText(" = ");
      complete = WriteCell(c) && complete;
    }
  }
  lineEnd();
  PutText(MessageText(complete ? Msg::Yes : Msg::No), 1, true);
  QueryVarCount = savedCount;
}

}  // namespace quorvel
