// Which variable registers the code after a call may still read.
//
// A choice point made when a predicate is entered keeps its caller's variable registers, so that
// backtracking into the next clause finds them as they were at the call. The caller's code after
// the call may read only a few of them: a clause with some seventy variables, most of them
// anonymous ones put into structures, calls `mem(h(_, _, snails, _, winstons), Hs)` and then reads
// Hs and Owner alone. A choice point there keeps the registers up to the highest one the rest of
// the clause may read, and backtracking leaves the others as it finds them.
#include "Engine.h"

#include <algorithm>

namespace quorvel {

int32_t TEngine::LiveRegisters() {
  if (MarkTop() != 0 || !SavedBindings.empty() || Tracing() || CP < 2 || CP >= CodeEnd()) return N;
  uintptr_t bits = CodeData()[CP].clauseBits;
  if (!(bits & LiveKnown)) bits = DeriveLive(CP);
  const int32_t live = static_cast<int32_t>(bits & LiveAll);
  return live < N ? live : N;
}

uintptr_t TEngine::DeriveLive(int32_t continuation) {
  const Instruction call = ReadInstruction(continuation - 1);
  // only the continuation of a call, in a cell that carries no clause bits of its own
  if ((call.op != OP_call && call.op != OP_call_builtin) || ReadInstruction(continuation).op == OP_allocate)
    return LiveKnown | LiveAll;
  const uintptr_t bits = LiveKnown | static_cast<uintptr_t>(ScanLive(continuation));
  SetLiveBits(continuation, bits);
  return bits;
}

// The highest variable register read from `from` to the end of its clause, or LiveAll when the
// code there leaves the clause or goes back (a path that could reach code not scanned) or does
// anything the scan does not know.
int32_t TEngine::ScanLive(int32_t from) const {
  constexpr int32_t MostCells = 4096;
  const int32_t top = GetCodeTop();
  int32_t most = 0;
  int32_t reach = from;  // the furthest address a jump or a mark leads to
  for (int32_t p = from; p <= top && p - from < MostCells; ++p) {
    const Instruction i = ReadInstruction(p);
    auto read = [&most](int32_t r) { most = std::max(most, r); };
    switch (i.op) {
      case OP_try:
      case OP_retry:
      case OP_trust:
        // a disjunction in the body, unless a clause starts here
        if (ReadInstruction(p + 1).op != OP_allocate) {
          if (i.op == OP_trust) break;
          if (i.a <= p) return LiveAll;
          reach = std::max(reach, i.a);
          break;
        }
        [[fallthrough]];
      case OP_allocate:
      case 0:  // the next clause, or the end of the code
        // (the compiler may leave a jump to the next clause's start after a return, never run)
        return reach <= p ? std::min<int32_t>(most, LiveAll) : LiveAll;
      case OP_jump:
      case OP_mark_or:
      case OP_mark_ite:
        if (i.a <= p) return LiveAll;
        reach = std::max(reach, i.a);
        break;
      // a put_variable counts as a read: revar/1 reads the register of the put before it
      case OP_put_value: case OP_set_value: case OP_get_value: case OP_unify_value: case OP_put_variable:
        read(i.a);
        break;
      case OP_get_structure_x: read(i.b); break;
      case OP_get_list: case OP_get_seq: case OP_get_tuple: case OP_get_nil:
        if (i.b != ArgumentRegisters) read(i.a);
        break;
      // these read no variable register
      case OP_put_seq: case OP_put_tuple: case OP_put_list: case OP_put_nil: case OP_set_end:
      case OP_put_structure: case OP_put_structure_x: case OP_put_constant: case OP_put_number:
      case OP_put_dstring: case OP_put_sstring: case OP_set_variable: case OP_set_constant: case OP_set_number:
      case OP_set_string: case OP_get_variable: case OP_get_structure: case OP_get_constant: case OP_get_number:
      case OP_get_dstring: case OP_get_sstring: case OP_unify_variable: case OP_unify_constant:
      case OP_unify_number: case OP_unify_string: case OP_unify_end: case OP_deallocate_return: case OP_call:
      case OP_call_builtin: case OP_unmark: case OP_unmark_fail: case OP_cut: case OP_cut_local:
        break;
      default: return LiveAll;  // an answer, a planted collect_fact, anything else
    }
  }
  return LiveAll;
}

}  // namespace quorvel
