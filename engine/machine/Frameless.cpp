// Clauses run without a frame.
//
// Every clause starts with allocate, which saves its caller's variable registers in a new frame
// and gives them back on return. A clause that calls nothing before its last goal needs none of
// that: its caller's registers can simply stay where they are while the clause keeps its own
// variables in a bank of its own. Facts, and rules such as `app([H|T], L, [H|R]) :- app(T, L, R).`
// or a counting loop's `count(N) :- N > 0, M is N - 1, count(M).`, then cost no frame at all.
// The cells they push on the heap are the same either way, so no variable name changes.
#include "Engine.h"

#include <algorithm>
#include <bitset>

namespace quorvel {

// The body of the clause whose allocate is at `allocate` holds only head and argument
// instructions, light built-ins (they touch no frame and run no goal) and cuts, then ends with
// its return or with one call that the return follows. `writesFirst` tells whether every
// register that entering clears is written before anything reads it: the bank then needs no clearing.
bool TEngine::ScanFrameless(int32_t allocate, bool& writesFirst) const {
  // registers 1..cleared start cleared (EnterFrameless); each is either written first or read first
  const int32_t cleared = std::max<int32_t>(ReadInstruction(allocate).b, 8);
  std::bitset<RegisterCount> touched;
  bool readFirst = false, modeSet = false;
  auto touch = [&](int32_t r, bool write) {
    if (r < 1 || r > cleared || r >= RegisterCount || touched[r]) return;
    touched[r] = true;
    readFirst = readFirst || !write;
  };
  auto finish = [&](bool frameless) {
    writesFirst = frameless && !readFirst;
    return frameless;
  };
  int32_t p = allocate + 1;
  for (int steps = 0; steps < 512; ++steps, ++p) {
    const Instruction i = ReadInstruction(p);
    const bool inX = i.b == VariableRegisters;
    switch (i.op) {
      // the variable registers each instruction writes or reads (RegisterCount bounds them all)
      case OP_put_seq: case OP_put_tuple: case OP_put_list: case OP_put_nil:
        if (inX) touch(i.a, true);
        break;
      case OP_put_variable: case OP_set_variable: case OP_get_variable: touch(i.a, true); break;
      case OP_put_structure_x: touch(i.b, true); break;
      case OP_put_value: case OP_set_value: case OP_get_value: case OP_unify_value: touch(i.a, false); break;
      case OP_get_structure_x: touch(i.b, false), modeSet = true; break;
      case OP_get_structure: modeSet = true; break;
      case OP_get_list: case OP_get_seq: case OP_get_tuple:
        if (inX) touch(i.a, false);
        modeSet = true;
        break;
      case OP_get_nil:
        if (inX) touch(i.a, false);
        break;
      // it writes its register in either mode, and there is a mode once a compound was matched
      case OP_unify_variable: touch(i.a, modeSet); break;
      default: break;
    }
    switch (i.op) {
      case OP_jump:
        if (i.a <= p || i.a >= GetCodeTop() + 1) return finish(false);  // only forward, so the scan ends
        p = i.a - 1;
        break;
      case OP_deallocate_return: return finish(true);
      case OP_call: return finish(ReadInstruction(p + 1).op == OP_deallocate_return);
      case OP_call_builtin: {
        const BuiltinRow* row = BuiltinRowFor(i.a);
        if (!row || row->flow != BuiltinFlow::Light) return finish(false);
        break;
      }
      case OP_cut:
      case OP_cut_local:
      case OP_put_seq: case OP_put_tuple: case OP_put_list: case OP_set_end: case OP_put_variable:
      case OP_put_value: case OP_put_structure: case OP_put_structure_x: case OP_put_constant:
      case OP_put_number: case OP_put_dstring: case OP_put_sstring: case OP_put_nil:
      case OP_set_variable: case OP_set_value: case OP_set_constant: case OP_set_number: case OP_set_string:
      case OP_get_variable: case OP_get_value: case OP_get_structure: case OP_get_structure_x:
      case OP_get_list: case OP_get_seq: case OP_get_tuple: case OP_get_nil: case OP_get_constant:
      case OP_get_number: case OP_get_dstring: case OP_get_sstring:
      case OP_unify_variable: case OP_unify_value: case OP_unify_constant: case OP_unify_number:
      case OP_unify_string: case OP_unify_end:
        break;
      default: return finish(false);
    }
  }
  return finish(false);
}

bool TEngine::DeriveFrameless(int32_t allocate) {
  if (ReadInstruction(allocate).op != OP_allocate) return false;
  bool writesFirst = false;
  const bool frameless = ScanFrameless(allocate, writesFirst);
  // where the run goes on after the allocate: past the compiler's jumps to the cell after them
  // that follow it (running them would come to the same cell)
  int32_t after = allocate + 1;
  for (int hops = 0; hops < 4; ++hops) {
    const Instruction i = ReadInstruction(after);
    if (i.op != OP_jump || i.a != after + 1 || i.a >= CodeEnd()) break;
    after = i.a;
  }
  SetClauseBits(allocate, ClauseBitsKnown | (frameless ? ClauseBitFrameless : 0) |
                              (writesFirst ? ClauseBitWritesFirst : 0) |
                              static_cast<uintptr_t>(after - allocate - 1) << ClauseSkipShift);
  return frameless;
}

void TEngine::MakeClauseFrame() {
  const Cell* own = Vars;
  Vars = X.data();
  // the frame as the clause's allocate would have made it: its caller's registers and
  // continuation, and the cut barrier found when the clause was entered
  FreshChoicePoint = false;
  Allocate(true, N, FrameTrace::Silent);
  WriteFrame(E + 2, Cell{framelessBarrier_, 0});
  N = framelessCount_;
  std::copy_n(own + 1, N, X.begin() + 1);
}

}  // namespace quorvel
