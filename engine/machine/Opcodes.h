#pragma once
#include <cstdint>
#include <string_view>

namespace quorvel {

enum class Operand : uint8_t {
  None, XReg, AReg, Reg, Sel, Symbol, Atom, Number, String, Kind, Count, Address, Builtin, Arity
};

enum Op : uint16_t {
#define OPCODE(name, code, a, b) OP_##name = code,
#include "Opcodes.def"
#undef OPCODE
};

constexpr int MaxOpcode = 99;

struct OpcodeInfo {
  std::string_view name;  // empty for codes that are not instructions
  Operand a = Operand::None;
  Operand b = Operand::None;
};

// Name and operand kinds of an operation code; an empty name for a code that is not an instruction.
const OpcodeInfo& Opcode(uint16_t code);

}  // namespace quorvel
