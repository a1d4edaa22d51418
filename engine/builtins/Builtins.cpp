// The built-in executor: the frame, the argument snapshot and the common exit.
#include "Catalogue.h"
#include "machine/Engine.h"

namespace quorvel {

int TEngine::LookupBuiltin(const std::string& name, int arity) { return LookupCatalogue(name, arity); }

namespace {
// Built-ins that leave by their own way and push no frame.
bool OwnExit(int number) { return number == 13 || number == 99 || number == 122; }
}  // namespace

void TEngine::ExecuteBuiltin(int number, int arity) {
  if (BuiltinCompiling) {
    ++P;
    return;
  }
  CallArity = arity;
  const int32_t at = P;
  if (!OwnExit(number)) Allocate(true, N, 2);

  std::array<Cell, RegisterCount> snapshot;
  for (int i = 1; i <= arity; ++i) snapshot[i] = A[i].tag == REF ? ReadHeap(Deref(A[i].value)) : A[i];
  auto arg = [&](int i) { return snapshot[i]; };
  auto unifyCells = [&](Cell x, Cell y) {
    PushHeap(x);
    PushHeap(y);
    return Unify(H - 1, H);
  };

  bool failed = false;
  switch (number) {
    case 1: break;                                         // true
    case 2: failed = true; break;                          // fail
    case 3: failed = arg(1).tag != REF; break;             // var
    case 4: failed = arg(1).tag == REF; break;             // novar
    case 5: failed = arg(1).tag != ATOM; break;            // atom
    case 8: failed = arg(1).tag != NUM; break;             // number
    case 101: failed = !unifyCells(arg(1), arg(2)); break;  // =
    case 103: {                                            // \=
      int32_t trail = TR;
      int32_t savedHB = HB;
      HB = H + 2;  // trail every binding, so the trial leaves nothing bound
      failed = unifyCells(arg(1), arg(2));
      UntrailTo(trail);
      TR = trail;
      HB = savedHB;
      break;
    }
    case 19:  // print
      for (int i = 1; i <= arity; ++i) WriteCell(arg(i));
      FlushTokens();
      break;
    case 26: PutToken(OutputToken{OutputToken::LineEnd, 0, {}}, 0, true); break;  // nl
    case 41:
    case 42: HaltRequested = true; break;                  // exit, halt
    default: failed = true;
  }

  if (!OwnExit(number)) Deallocate(2);
  P = at;
  for (int i = 1; i <= arity; ++i) A[i] = snapshot[i];
  if (failed) Fail();
  else ++P;
}

}  // namespace quorvel
