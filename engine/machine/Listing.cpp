/*
 * Turns stored instructions into text and picks out the calls among them. Instructions are read by
 * address, and the opcode table tells what kind of operand each raw number is, which decides its
 * spelling. The two listing functions include the instruction at `to`; the call scan stops before
 * it.
 */
#include "Listing.h"

#include <set>

#include "Engine.h"
#include "Opcodes.h"

namespace quorvel {

namespace {
std::string OperandText(const TMachineStore& store, Operand kind, int32_t value) {
  switch (kind) {
    case Operand::None: return {};
    case Operand::XReg: return "X" + std::to_string(value);
    case Operand::AReg: return "A" + std::to_string(value);
    case Operand::Atom: return store.AtomName(value);
    case Operand::Number: return store.NumberText(value);
    // The value leads to a term that supplies both parts, so mem with two arguments reads "mem/2".
    case Operand::Symbol: {
      const Term& t = store.ReadTerm(value);
      return t.name + "/" + std::to_string(t.arity);
    }
    default: return std::to_string(value);
  }
}
}  // namespace

std::vector<std::string> ListCode(const TMachineStore& store, int32_t from, int32_t to) {
  std::vector<std::string> lines;
  for (int32_t p = from; p <= to; ++p) {
    Instruction i = store.ReadInstruction(p);
    const OpcodeInfo& info = Opcode(i.op);
    std::string line = std::to_string(p) + ": ";
    line += info.name.empty() ? "op" + std::to_string(i.op) : std::string(info.name);
    // Both pairs must have one type to share the braced list, hence the cast of b. An operand of
    // kind None gives empty text and adds no space.
    for (auto [kind, value] : {std::pair{info.a, i.a}, std::pair{info.b, static_cast<int32_t>(i.b)}}) {
      std::string text = OperandText(store, kind, value);
      if (!text.empty()) line += " " + text;
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> ListOpcodes(const TMachineStore& store, int32_t from, int32_t to) {
  std::vector<std::string> names;
  // An operation without a name still adds an empty entry, so positions keep matching addresses.
  for (int32_t p = from; p <= to; ++p) names.emplace_back(Opcode(store.ReadInstruction(p).op).name);
  return names;
}

std::vector<CodeCall> CallsIn(const TMachineStore& store, int32_t from, int32_t to) {
  std::vector<CodeCall> calls;
  for (int32_t a = from; a < to; ++a) {
    Instruction i = store.ReadInstruction(a);
    if (i.op != OP_call) continue;
    const Term& callee = store.ReadTerm(i.a);
    calls.push_back({a, callee.name, callee.arity});
  }
  return calls;
}

std::vector<CodeCall> UndefinedCalls(TEngine& engine, const std::vector<int32_t>& addresses) {
  std::vector<CodeCall> undefined;
  std::set<std::string> seen;
  for (int32_t address : addresses) {
    Instruction i = engine.ReadInstruction(address);
    // Checked before i.a is used as a term, which it names only in a call.
    if (i.op != OP_call) continue;
    const Term& callee = engine.ReadTerm(i.a);
    const std::string arity = "/" + std::to_string(callee.arity);
    // Recorded before the lookups, so a defined predicate is also looked up just once; foo/2 and
    // foo/3 stay separate.
    if (!seen.insert(FoldName(callee.name) + arity).second) continue;
    if (engine.LookupBuiltin(callee.name, callee.arity) || engine.FindPredicate(callee.name, callee.arity) ||
        engine.LibraryHas(callee.name, callee.arity))
      continue;
    undefined.push_back({address, callee.name, callee.arity});
  }
  return undefined;
}

}  // namespace quorvel
