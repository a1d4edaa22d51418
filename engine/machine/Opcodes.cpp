/*
 * Builds a compile-time table of instruction names and operand kinds indexed by operation code and
 * looks codes up in it; numbers that no instruction claims keep an empty name.
 */
#include "Opcodes.h"

#include <array>

namespace quorvel {

namespace {
constexpr std::array<OpcodeInfo, MaxOpcode + 1> MakeTable() {
  std::array<OpcodeInfo, MaxOpcode + 1> table{};
#define OPCODE(name, code, a, b) table[code] = {#name, Operand::a, Operand::b};
#include "Opcodes.def"
#undef OPCODE
  return table;
}
constexpr auto Table = MakeTable();

constexpr bool CodesAreUnique() {
  std::array<int, MaxOpcode + 1> seen{};
// A repeated code would let the later definition overwrite the earlier row.
#define OPCODE(name, code, a, b) if (++seen[code] > 1) return false;
#include "Opcodes.def"
#undef OPCODE
  return true;
}
static_assert(CodesAreUnique(), "two instructions share an operation code");
}  // namespace

const OpcodeInfo& Opcode(uint16_t code) {
  static const OpcodeInfo none{};
  return code <= MaxOpcode ? Table[code] : none;
}

}  // namespace quorvel
