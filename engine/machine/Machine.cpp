// The run loop and the data-moving instructions.
#include "Engine.h"

#include "BuiltinCall.h"
#include "InlineArithmetic.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

// Operations marked always_inline are inlined into the run loop (one unit) and stay callable from elsewhere.
#pragma GCC diagnostic ignored "-Wattributes"

namespace quorvel {


bool TEngine::SameString(Cell found, int32_t string, bool exactWhenDouble) {
  if (found.tag == DSTR) return CompareQuoted(found.value, string, exactWhenDouble) == 0;
  if (found.tag == SSTR) return CompareQuoted(found.value, string, false) == 0;
  return false;
}

// An atom, number or string cell `wanted` against cell c found at heap address d:
// a variable is bound to it, anything else must equal it.
[[gnu::always_inline]] bool TEngine::MatchConstant(Cell c, int32_t d, Cell wanted) {
  switch (c.tag) {
    case REF: BindTo(d, wanted); return true;
    case ATOM: return wanted.tag == ATOM && c.value == wanted.value;
    case NUM: return wanted.tag == NUM && SameNumber(c.value, wanted.value);
    case DSTR:
    case SSTR: return (wanted.tag == DSTR || wanted.tag == SSTR) && SameString(c, wanted.value, wanted.tag == DSTR);
    default: return false;
  }
}

// get_constant, get_number, get_dstring, get_sstring; false when the argument does not match.
// These helpers leave P to the run loop.
[[gnu::always_inline]] bool TEngine::GetConstant(Cell wanted, const Cell& reg) {
  int32_t d;
  Cell c = DerefRegister(reg, d);
  return MatchConstant(c, d, wanted);
}

// get_structure, get_list, get_seq, get_tuple: enter read mode on a matching compound, or build one;
// false when the argument does not match.
[[gnu::always_inline]] bool TEngine::GetCompound(int32_t tag, int32_t symbol, const Cell& reg) {
  int32_t d;
  Cell c = DerefRegister(reg, d);
  if (c.tag == REF) {
    // d holds an unbound variable older than the new cell, so Bind would bind d to it
    if (Cell made{tag, H + 2}; PushHeap(made)) BindTo(d, made);
    else Bind(d, H);
    if (tag == STR) PushHeap(Cell{symbol, ArityOf(symbol)});
    S = H + 1;
    Mode = WriteMode;
    return true;
  }
  if (c.tag != tag) return false;
  if (tag == STR) {
    Cell functor = ReadHeap(c.value);
    if (functor.tag != symbol) return false;
    S = c.value + 1;
  } else {
    S = c.value;
  }
  Mode = ReadMode;
  return true;
}

// unify_constant, unify_number, unify_string; false when the element does not match.
bool TEngine::UnifyConstant(Cell wanted) {
  if (Mode == WriteMode) {
    PushHeap(wanted);
  } else if (Mode == ReadMode) {
    int32_t d = S;
    if (const Cell c = DerefRead(d); !MatchConstant(c, d, wanted)) return false;
  }
  ++S;
  return true;
}

// is/2 with an unbound first argument and a number or sequence second, the comparisons of two
// numbers, =/2, true and fail: what the built-in call does for them (the cells it pushes, the binding, its
// exit), done in the run loop; NotTaken, with nothing done, for anything else.
[[gnu::always_inline]] TEngine::InlineStep TEngine::InlineBuiltin(int kind, int arity) {
  // the built-in's exit, without reading the trace switches again: nothing here can change them
  // (LightBuiltinExit without that read; keep them apart: calling one shared form instead made the
  // compiler share more of the run loop's dispatches, for more instructions)
  auto exit = [this](bool succeeded) {
    FreshChoicePoint = false;
    NoteQueryFrameLimit();
    if (succeeded) {
      ++P;
      return InlineStep::Held;
    }
    Fail();
    return InlineStep::Failed;
  };
  const auto test = static_cast<InlineBuiltinKind>(kind);
  if (arity != 2) {
    if (arity == 0 && (test == InlineBuiltinKind::True || test == InlineBuiltinKind::Fail)) {
      CallArity = 0;
      return exit(test == InlineBuiltinKind::True);
    }
    if (arity != 1 || kind < static_cast<int>(InlineBuiltinKind::Var)) return InlineStep::NotTaken;
    const Cell x = DerefCell(A[1]);
    CallArity = 1;
    A[1] = x;
    return exit(TypeTestHolds(*this, test, x));
  }
  const Cell x = DerefCell(A[1]);
  const Cell y = DerefCell(A[2]);
  if (H + 2 >= Limits.heap) return InlineStep::NotTaken;
  bool holds = true;
  switch (test) {
    case InlineBuiltinKind::Is: {
      if (x.tag != REF || (y.tag != NUM && y.tag != SEQ)) return InlineStep::NotTaken;
      PushHeap(y);
      Cell value = y.tag == NUM ? y : SmallSum(*this, y);
      if (value.tag == 0) value = EvaluateNumber(*this, H);  // pi and e are numbers here
      WriteHeap(x.value, value);
      TrailBinding(x.value);
      break;
    }
    case InlineBuiltinKind::Less:
    case InlineBuiltinKind::LessOrEqual:
    case InlineBuiltinKind::Greater:
    case InlineBuiltinKind::GreaterOrEqual: {
      if (x.tag != NUM || y.tag != NUM) return InlineStep::NotTaken;
      PushHeap(x);
      PushHeap(y);
      holds = NumbersCompare(static_cast<InlineBuiltinKind>(kind), NumberValue(x.value), NumberValue(y.value));
      break;
    }
    case InlineBuiltinKind::Unify:
      // what the built-in's light path does (ArithmeticShortcut), without the call
      if (const PlainUnify plain = UnifyPlainCells(x, y); plain != PlainUnify::NotPlain) holds = plain == PlainUnify::Holds;
      else holds = UnifyEvaluated(*this, x, y);
      break;
    case InlineBuiltinKind::NotUnify: holds = !UnifyEvaluated(*this, x, y); break;
    case InlineBuiltinKind::Identical: holds = IdenticalEvaluated(*this, x, y); break;
    case InlineBuiltinKind::NotIdentical: holds = !IdenticalEvaluated(*this, x, y); break;
    default: return InlineStep::NotTaken;  // true and fail take no arguments
  }
  CallArity = 2;
  A[1] = x;
  A[2] = y;
  return exit(holds);
}

// `put_seq 2 1`, three `set_` steps for [x, op, y] and `set_end 3`, then `call_builtin` of is/2 on
// A1 and A2 (the code of `X is Y - 1`): when InlineBuiltin would take that is/2 and SmallSum give
// its value, the seven steps are done here at once, as they would do them one by one: the same
// cells pushed (the sequence, then is/2's copy of A2), the same binding and trail entry, the same
// registers and flags. For anything else (a step of another kind, an unset register, a variable
// or a number that is not a small integer, a heap near its limit, a stopped run) nothing is done
// and the steps run as ever.
[[gnu::always_inline]] bool TEngine::SmallIsAt(const CodeCell* at, Cell* vars) {
  if (at[0].instruction.a != 2 || E == 0 || BuiltinCompiling || stopped_ || Tracing()) return false;
  auto element = [&](const Instruction step, Cell& c) {
    switch (step.op) {
      case OP_set_value: c = vars[step.a]; return c.tag != 0;  // (an unset register would become a fresh variable)
      case OP_set_number: c = Cell{NUM, step.a}; return true;
      case OP_set_constant: c = Cell{ATOM, step.a}; return true;
      default: return false;
    }
  };
  // the cells are read in order, each only after the one before it matched: the code store ends
  // with a zero instruction, which none does
  Cell first, second;
  if (!element(at[1].instruction, first) || at[2].instruction.op != OP_set_constant ||
      !element(at[3].instruction, second))
    return false;
  const Instruction end = at[4].instruction;
  if (end.op != OP_set_end || end.a != 3) return false;
  const Instruction call = at[5].instruction;
  if (call.op != OP_call_builtin || call.b != 2 || static_cast<uint32_t>(call.a) >= 256 ||
      inlineBuiltins_[call.a] != static_cast<uint8_t>(InlineBuiltinKind::Is))
    return false;
  const Cell x = DerefCell(A[1]);
  // room for the six cells, and for InlineBuiltin's own test after the first five
  if (x.tag != REF || H + 8 >= Limits.heap) return false;
  const Cell op{ATOM, at[2].instruction.a};
  const Cell value = SmallSumOf(*this, first, op, second);
  if (value.tag == 0) return false;
  const Cell seq{SEQ, H + 2};
  Cell* h = HeapData() + H;
  h[1] = seq;
  h[2] = first;
  h[3] = op;
  h[4] = second;
  h[5] = Cell{END, 3};
  h[6] = seq;  // is/2's copy of its second argument
  H += 6;
  A[2] = seq;
  WriteHeap(x.value, value);
  TrailBinding(x.value);
  CallArity = 2;
  A[1] = x;
  FreshChoicePoint = false;
  NoteQueryFrameLimit();
  P = static_cast<int32_t>(at - CodeData()) + 6;
  return true;
}

[[gnu::always_inline]] void TEngine::PushCompound(int32_t tag, Cell& into) {
  PushHeap(Cell{tag, H + 2});
  into = ReadHeap(H);
}

// The run loop's instruction pointer and dispatch table stay in registers of their own (GCC on
// x86-64): in the profiled build the compiler otherwise kept both in memory, so that every step
// stored and reloaded them (every program runs faster with them held there). A named
// register only places the variable; it means the same as any other.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define QUORVEL_RUN_REGISTER register
#define QUORVEL_IN_REGISTER(name) __asm__(name)
#else
#define QUORVEL_RUN_REGISTER
#define QUORVEL_IN_REGISTER(name)
#endif

void TEngine::Run() {
  host_.SetRunning();
  const InputModes savedMode = host_.InputMode();
  host_.EndInput();
  S = 0;
  P = QueryStart;
  CP = QueryEnd + 1;
  CodeTopAtRunStart = GetCodeTop();
  nextHeapRelease_ = H + HeapReleaseStep;
  releasedTop_ = H;
  releasedLive_ = 0;
  const int32_t end = QueryEnd + 2;
  // Only the steps through `jumped` count down to a poll, about one instruction in four,
  // so a quarter of the interval keeps polls as far apart as PollInterval instructions.
  constexpr int JumpedPollInterval = PollInterval / 4;
  int countdown = JumpedPollInterval;
  const bool outer = running_;
  running_ = true;
  ReadTraceSwitches();
  // One label per operation code; each ends by going back to `next`.
  // The table covers every 16-bit code, so an instruction is dispatched without a range check;
  // labels have the same addresses in every run, so it is made once and shared by all engines.
  // Its second half sends every code to `checked_next` first: a traced run checks for a stop
  // before each instruction, so that nothing after a fault reaches the trace.
  constexpr int32_t Codes = 1 << 16;
  static std::atomic<const void* const*> table{nullptr};
  const void* const* handlers = table.load(std::memory_order_acquire);
  if (!handlers) {
    auto* made = new const void*[2 * Codes];
    std::fill_n(made, Codes, &&op_unknown);
    std::fill_n(made + Codes, Codes, &&checked_next);
#define OPCODE(name, code, a, b) made[code] = &&op_##name;
#include "Opcodes.def"
#undef OPCODE
    const void* const* none = nullptr;
    if (table.compare_exchange_strong(none, made, std::memory_order_acq_rel)) {
      handlers = made;
    } else {
      delete[] made;  // another engine made the same table first
      handlers = none;
    }
  }
  // Tracing is switched where the trace switches are read: at the start, when polling, and
  // by built-ins (a call may run one) and answers; the table in use follows it there.
  QUORVEL_RUN_REGISTER const void* const* handler QUORVEL_IN_REGISTER("r12") = handlers;
#define FOLLOW_TRACING() (handler = handlers + (Tracing() ? Codes : 0))
  FOLLOW_TRACING();
  const CodeCell* const code = CodeData();
  const int32_t codeEnd = CodeEnd();
  // Vars, held here: only the steps that leave the straight-line instructions (and allocate) change it
  Cell* vars = Vars;
  // The instruction being run, read as one word: each handler takes the operands it uses.
  struct Word {
    uint64_t w;
    uint16_t op() const { return static_cast<uint16_t>(w); }
    int32_t b() const { return static_cast<uint16_t>(w >> 16); }
    int32_t a() const { return static_cast<int32_t>(w >> 32); }
  } i;
  static_assert(sizeof(Instruction) == sizeof(uint64_t) && offsetof(Instruction, op) == 0 &&
                offsetof(Instruction, b) == 2 && offsetof(Instruction, a) == 4);
  auto read = [](const CodeCell* at) {
    uint64_t w;
    std::memcpy(&w, &at->instruction, sizeof w);
    return Word{w};
  };
  // The cell being run, kept in a register as a pointer into the code store: the handlers
  // that only move it on leave P behind, and every other one sets P from it before it
  // calls out.
  QUORVEL_RUN_REGISTER const CodeCell* ip QUORVEL_IN_REGISTER("r15") = code + P;
  // The clause selection of the predicate a call or try enters (TryClauses' filter).
  const ClauseFilter* selection = nullptr;
  // The call site whose clauses are being selected, when it is known (it remembers the clause it entered).
  CallSite* site = nullptr;
  // The cell a clause is entered at (P too).
  int32_t entry = 0;
#define PC() static_cast<int32_t>(ip - code)
  // Leaving the straight-line instructions: P takes the address of ip, and a run stopped
  // among them ends here.
#define LEAVE                \
  P = PC();                  \
  if (stopped_) [[unlikely]] \
    goto done
  goto jumped;
  // After an instruction that went on to the next cell or jumped forward. Such runs
  // of instructions only move forward, so they are bounded by the code and neither poll nor
  // check for a stop: a memory fault that stopped the run is noticed by the next handler that
  // leaves them (LEAVE) before it does anything a user could see.
next:
  i = read(ip);
  goto *handler[i.op()];
checked_next:
  if (stopped_) goto done;
  goto *handlers[i.op()];
  // After a jump, a call, a failure or a built-in: P may be anywhere, and the run may have been stopped.
jumped:
  vars = Vars;
  if (--countdown == 0) goto poll;
checked:
  // A stop request may come while an instruction is half done; it ends the run all the same.
  if (P == end || P <= 0 || stopped_ || stopRequest_) goto done;
  ip = code + std::min(P, codeEnd);  // the cell at the code store's end holds the zero instruction
  i = read(ip);
  goto *handler[i.op()];
  // After a call entered a predicate's clauses, or clause selection entered a clause: P is then
  // one of its cells (a stop request waits for the next poll).
entered:
  if (P == end || stopped_) goto checked;
  // Clause selection entered the one clause left, or a retry or trust the clause after it: neither
  // can have stopped the run or ended it.
entered_clause:
  entry = P;
  // (clause selection gives the cell it entered, so that it need not be read back from P)
entered_at:
  vars = Vars;
  if (--countdown == 0) goto poll;
  ip = code + entry;
entered_ip:
  i = read(ip);
  // a clause's first cell is nearly always its allocate: a direct jump there, where the table's
  // would send it too
  if (i.op() == OP_allocate && handler == handlers) goto op_allocate;
  goto *handler[i.op()];
poll:
  countdown = JumpedPollInterval;
  if (stopped_ || stopRequest_) goto done;  // a stop that came during the last step: no more pumps
  if (H > nextHeapRelease_) ReleaseDeadHeap();
  host_.PumpMessages();
  ReadTraceSwitches();
  FOLLOW_TRACING();
  goto checked;
failed:
  // a fault in the failing instruction itself still shows its failure in a trace, as before
  P = PC();
  Fail();
  goto jumped;

  // (each operation does what its row of Opcodes.def says)
  // put_* and set_*: build arguments; they never fail
  op_put_seq:
    if (i.b() == ArgumentRegisters && SmallIsAt(ip, vars)) {
      // (a stop that came meanwhile ends the run after it, as after the built-in)
      if (stopped_ || stopRequest_) goto jumped;
      ip += 6;
      goto next;
    }
    PushCompound(SEQ, Register(vars, i.a(), i.b()));
    ++ip;
    goto next;
  op_put_tuple: PushCompound(TUP, Register(vars, i.a(), i.b())); ++ip; goto next;
  op_put_list: PushCompound(LIST, Register(vars, i.a(), i.b())); ++ip; goto next;
  op_set_end: PushHeap(Cell{END, i.a()}); ++ip; goto next;
  op_put_variable: StoreCell(A[i.b()], PushFresh(vars[i.a()])); ++ip; goto next;
  op_put_value: StoreWord(A[i.b()], VarWord(vars, i.a())); ++ip; goto next;
  op_put_structure:
  op_put_structure_x:
    PushHeap(Cell{i.a(), ArityOf(i.a())});
    StoreCell(i.op() == OP_put_structure ? A[i.b()] : vars[i.b()], Cell{STR, H});
    ++ip;
    goto next;
  op_put_constant: StoreCell(A[i.b()], Cell{ATOM, i.a()}); ++ip; goto next;
  op_put_number: StoreCell(A[i.b()], Cell{NUM, i.a()}); ++ip; goto next;
  op_put_dstring: A[i.b()] = Cell{DSTR, i.a()}; ++ip; goto next;
  op_put_sstring: A[i.b()] = Cell{SSTR, i.a()}; ++ip; goto next;
  op_put_nil:
    PushHeap(Cell{NIL, H + 1});
    if (i.b() == ArgumentRegisters || i.b() == VariableRegisters) Register(vars, i.a(), i.b()) = ReadHeap(H);
    ++ip;
    goto next;
  op_set_variable: PushFresh(vars[i.a()]); ++ip; goto next;
  op_set_value: SetValue(vars[i.a()]); ++ip; goto next;
  op_set_constant: PushHeap(Cell{ATOM, i.a()}); ++ip; goto next;
  op_set_number: PushHeap(Cell{NUM, i.a()}); ++ip; goto next;
  op_set_string: PushHeap(Cell{i.b() == 2 ? DSTR : SSTR, i.a()}); ++ip; goto next;

  // get_*: match a head argument
  op_get_variable: StoreWord(vars[i.a()], CellWord(A[i.b()])); ++ip; goto next;
  op_get_value:
    PushHeapWord(VarWord(vars, i.a()));
    PushHeapWord(CellWord(A[i.b()]));
    if (const int done = UnifyAtOnce(H - 1, H); done == 0 || (done < 0 && !UnifyOnStack(H - 1, H, true))) goto failed;
    ++ip;
    goto next;
  op_get_structure: if (!GetCompound(STR, i.a(), A[i.b()])) goto failed; ++ip; goto next;
  op_get_structure_x: if (!GetCompound(STR, i.a(), vars[i.b()])) goto failed; ++ip; goto next;
  op_get_list:
    if ((i.b() != 1 && i.b() != 2) || !GetCompound(LIST, 0, Register(vars, i.a(), i.b()))) goto failed;
    ++ip;
    goto next;
  op_get_seq: if (!GetCompound(SEQ, 0, Register(vars, i.a(), i.b()))) goto failed; ++ip; goto next;
  op_get_tuple: if (!GetCompound(TUP, 0, Register(vars, i.a(), i.b()))) goto failed; ++ip; goto next;
  op_get_nil: {
    int32_t d;
    Cell c = DerefRegister(Register(vars, i.a(), i.b()), d);
    if (c.tag == REF) {
      if (Cell nil{NIL, H + 1}; PushHeap(nil)) BindTo(d, nil);
      else Bind(d, H);
    } else if (c.tag == NIL) {
      S = c.value;
    } else {
      goto failed;
    }
    ++ip;
    goto next;
  }
  op_get_constant: if (!GetConstant(Cell{ATOM, i.a()}, A[i.b()])) goto failed; ++ip; goto next;
  op_get_number: if (!GetConstant(Cell{NUM, i.a()}, A[i.b()])) goto failed; ++ip; goto next;
  op_get_dstring: if (!GetConstant(Cell{DSTR, i.a()}, A[i.b()])) goto failed; ++ip; goto next;
  op_get_sstring: if (!GetConstant(Cell{SSTR, i.a()}, A[i.b()])) goto failed; ++ip; goto next;

  // unify_*: the elements after a compound get, in write (1) or read (2) mode
  op_unify_variable:
    if (Mode == WriteMode) {
      PushFresh(vars[i.a()]);
    } else if (Mode == ReadMode) {
      const uint64_t w = ReadHeapWord(S);
      if (WordTag(w) == END) goto failed;
      StoreWord(vars[i.a()], w);
    }
    ++S;
    ++ip;
    goto next;
  op_unify_value:
    if (Mode == WriteMode) {
      SetValue(vars[i.a()]);
    } else if (Mode == ReadMode) {
      PushHeapWord(VarWord(vars, i.a()));
      if (const int done = UnifyAtOnce(H, S); done == 0 || (done < 0 && !UnifyOnStack(H, S, true))) goto failed;
    }
    ++S;
    ++ip;
    goto next;
  op_unify_constant: if (!UnifyConstant(Cell{ATOM, i.a()})) goto failed; ++ip; goto next;
  op_unify_number: if (!UnifyConstant(Cell{NUM, i.a()})) goto failed; ++ip; goto next;
  op_unify_string: if (!UnifyConstant(Cell{i.b() == 2 ? DSTR : SSTR, i.a()})) goto failed; ++ip; goto next;
  op_unify_end:
    if (Mode == WriteMode) {
      PushHeap(Cell{END, i.a()});
    } else if (int32_t d = S; Mode == ReadMode && DerefRead(d).tag != END) {
      goto failed;
    }
    ++S;
    ++ip;
    goto next;

  // control
  op_allocate:
    if (Tracing()) {  // the trace shows the clause, and its display may take messages
      LEAVE;
      Allocate(false, i.b(), FrameTrace::Clause);
      goto jumped;
    }
  {
    // untraced, making a frame shows nothing and needs no P (it only moves P on)
    const uintptr_t bits = ip->clauseBits;
    if (E != 0 && ((bits & ClauseBitFrameless) || (!(bits & ClauseBitsKnown) && DeriveFrameless(PC()))))
      EnterFrameless(i.b(), !(bits & ClauseBitWritesFirst)), vars = Vars;
    else
      Allocate(false, i.b(), FrameTrace::Silent);
    // the clause nearly always goes on past one jump of the compiler's: a constant step there lets
    // the next cell be read without waiting for the bits
    if ((bits >> ClauseSkipShift) == 1) ip += 2;
    else ip += 1 + (bits >> ClauseSkipShift);
    goto next;
  }
  op_deallocate_return:
    LEAVE;
    if (LeftFrameless(CP)) goto jumped;
    Deallocate(FrameTrace::Clause);
    goto jumped;
  op_call: {  // the code store ends with a zero instruction, so the cell after ip can always be read
    LEAVE;
    const bool beforeReturn = read(ip + 1).op() == OP_deallocate_return;
    // untraced, a call that entered the try of a predicate's clauses here before, with nothing
    // changed since, enters them again at once: what CallPredicate would find, it found then
    if (CallSite* known = Tracing() ? nullptr : KnownCallSite(P)) {
      site = known;
      BeginCall();
      EnterCode(site->code, i.b(), beforeReturn);
      selection = SiteFilter(*site);
      goto selected;
    }
    if (const int32_t at = P; CallPredicate(i.a(), i.b(), beforeReturn)) {
      // untraced, the try of a predicate of several clauses is taken at once (an untraced call
      // that enters clauses cannot have stopped the run), by the clause selection the call's
      // target keeps
      if (!Tracing() && (selection = CallFilter(i.a()))) {
        NoteCallSite(at, P, selection);
        goto selected;
      }
      ip = code + P;
      i = read(ip);
      if (i.op() == OP_try && !Tracing()) goto clauses;
      goto entered;
    }
    FOLLOW_TRACING();
    goto jumped;
  }
  op_jump:
    // the compiler's jumps to the next cell, between the parts of a clause, first
    if (i.a() == PC() + 1 && i.a() != end) {
      ++ip;
      goto next;
    }
    // a jump back may close a loop, so it polls like a call
    if (i.a() <= PC() || i.a() >= codeEnd || i.a() == end) {
      P = i.a();
      if (stopped_) goto done;
      goto jumped;
    }
    ip = code + i.a();
    goto next;
  op_call_builtin:
    LEAVE;
    if (static_cast<uint32_t>(i.a()) < 256 && inlineBuiltins_[i.a()] && E != 0 && !Tracing() && !BuiltinCompiling) {
      if (const InlineStep done = InlineBuiltin(inlineBuiltins_[i.a()], i.b()); done != InlineStep::NotTaken) {
        // having held, it only moved on: the run goes on at the next cell (a fault in it stops the run)
        if (done == InlineStep::Held && !stopped_ && !stopRequest_) {
          ++ip;
          goto next;
        }
        goto jumped;
      }
    }
    ExecuteBuiltin(i.a(), i.b());
    FOLLOW_TRACING();
    goto jumped;
  op_try:
    LEAVE;
    if (Tracing()) {
      Try(i.a(), true);
      goto jumped;
    }
  clauses:
    selection = &FilterOf(P);
    if (!selection->allocate) {
      Try(i.a(), true);  // a disjunction in a clause's body (or clauses that start unusually): it keeps all
      goto jumped;
    }
  selected:
    if (site) {
      // The clause entered is most often the one this call entered the last time. Its cells are then
      // read at that address, known before the selection has read the first argument: the branch on
      // the two being equal is predicted, so the processor runs on into the clause while the
      // selection is still being worked out, where an address taken from the selection makes every
      // read of the clause's cells wait for it.
      const int32_t guess = site->entered;
      const CodeCell* guessed = code + guess;
      // (an opaque copy: the compiler would otherwise take it from `entry`, which it equals where used)
      __asm__("" : "+r"(guessed));
      entry = TryClauses(*selection);
      site->entered = entry;
      site = nullptr;
      if (!entry) goto entered;
      if (entry == guess) [[likely]] {
        // (entered_at's steps, with the guessed address: keep them apart; setting ip before them there
        // instead, to share them, laid the loop out anew and ran the programs slower)
        vars = Vars;
        if (--countdown == 0) goto poll;
        ip = guessed;
        goto entered_ip;
      }
      goto entered_at;
    }
    if ((entry = TryClauses(*selection))) goto entered_at;
    goto entered;
  op_retry:
    LEAVE;
    if (Tracing()) {
      Retry(i.a());
    } else if (const ClauseFilter& f = FilterOf(P); !f.allocate) {
      Retry(i.a());
    } else {
      // the clause after this cell is entered: as after clause selection, nothing can have stopped the run
      RetryClauses(f);
      goto entered_clause;
    }
    goto jumped;
  op_trust: LEAVE; Trust(true); goto entered_clause;  // (the cell after it, as after a retry)
  op_mark_or:
  op_mark_ite:
    LEAVE;
    // the mark remembers TR and H, so that failing to it undoes the bindings made since
    PushMark(Mark{E, i.a(), TR});
    PushMark(Mark{B, i.a(), H});
    HB = TopMarkHeap();
    ++P;
    goto jumped;
  op_unmark:
  op_unmark_fail: {
    // the condition (or negated goal) succeeded: its alternatives are discarded
    LEAVE;
    int32_t b = ReadMark(MarkTop()).frame;
    PopMark();
    PopMark();
    if (B > b) {
      B = b;
      TidyTrail();
    } else {
      HB = std::max(ChoiceHeap(B), TopMarkHeap());
    }
    if (i.op() == OP_unmark_fail) goto failed;
    ++P;
    goto jumped;
  }
  // a cut only moves on (it drops choice points and tidies the trail, which cannot fault)
  op_cut: LEAVE; Cut(); ++ip; goto next;
  op_cut_local: LEAVE; CutLocal(); ++ip; goto next;
  op_answer:
    LEAVE;
    Answer();
    ReadTraceSwitches();
    FOLLOW_TRACING();
    goto jumped;
  op_collect_fact: LEAVE; CollectFact(); goto jumped;
  op_unknown:
    LEAVE;
    // the zero instruction after a query's answer, reached by a jump that a cell's next skipped
    if (P == end) goto jumped;
    ReportRunError(0, Msg::UnknownOperation);
    Answer();
    ReadTraceSwitches();
    FOLLOW_TRACING();
    goto jumped;

#undef LEAVE
#undef PC
#undef FOLLOW_TRACING
#undef QUORVEL_RUN_REGISTER
#undef QUORVEL_IN_REGISTER
done:
  running_ = outer;
  host_.BeginInput(savedMode);
  host_.SetReady();
  ResetAfterQuery();
}

}  // namespace quorvel
