#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace quorvel {

// Cell tags. In a functor cell the tag is the functor's symbol number (>= FirstSymbol).
enum Tag : int32_t {
  REF = 1,   // variable; unbound when it points to itself
  STR = 2,   // compound: value is the heap address of the functor cell
  ATOM = 3,  // value is the atom number
  LIST = 4,  // value is the heap address of the head; the tail follows it
  NIL = 5,   // empty list
  NUM = 6,   // value is the number-table index
  SEQ = 7,   // sequence: elements at consecutive addresses, closed by END
  END = 8,   // closes SEQ/TUP (value = element count); also what reads above H give
  DSTR = 9,  // double-quoted text: value is the quoted-string number
  SSTR = 10, // single-quoted text
  TUP = 11,  // tuple: elements at consecutive addresses, closed by END
};

constexpr int32_t FirstSymbol = 12;

constexpr bool IsCompound(int32_t tag) { return tag == STR || tag == LIST || tag == SEQ || tag == TUP; }

struct Cell {
  int32_t tag = 0;    // a Tag, or a symbol number in a functor cell
  int32_t value = 0;  // address, table index or arity, by tag
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A cell as one 64-bit word, its tag in the low half: a cell moved from one place to another goes
// in one load and one store, where the compiler would take its halves apart and put them together.
static_assert(std::endian::native == std::endian::little);
[[gnu::always_inline]] inline uint64_t CellWord(const Cell& c) {
  uint64_t w;
  std::memcpy(&w, static_cast<const void*>(&c), sizeof w);
  return w;
}
[[gnu::always_inline]] inline void StoreWord(Cell& to, uint64_t w) { std::memcpy(static_cast<void*>(&to), &w, sizeof w); }
constexpr uint64_t MakeWord(int32_t tag, int32_t value) {
  return static_cast<uint32_t>(tag) | static_cast<uint64_t>(static_cast<uint32_t>(value)) << 32;
}
constexpr int32_t WordTag(uint64_t w) { return static_cast<int32_t>(static_cast<uint32_t>(w)); }

// Writes a cell with one 64-bit store. A cell stored as two 32-bit halves and then soon read
// whole (a register set for a call, a heap cell just pushed) cannot be forwarded from the store
// buffer: the read waits until the stores have reached the cache.
[[gnu::always_inline]] inline void StoreCell(Cell& to, Cell c) { StoreWord(to, MakeWord(c.tag, c.value)); }

struct Instruction {
  uint16_t op = 0;  // operation code; 0 is never valid
  uint16_t b = 0;   // second operand
  int32_t a = 0;    // first operand
  friend bool operator==(const Instruction&, const Instruction&) = default;
};

// An instruction with its operands in the order the opcode table lists them.
constexpr Instruction MakeInstruction(uint16_t op, int32_t a = 0, uint16_t b = 0) { return Instruction{op, b, a}; }

// The register set an operand b selects.
enum RegisterSelector : uint16_t { ArgumentRegisters = 1, VariableRegisters = 2 };

// One symbol-table record: a functor symbol (clause == 0) or one clause of a predicate.
struct Term {
  std::string name;       // at most MaxNameLength characters
  uint16_t arity = 0;
  int32_t clause = 0;     // 0 = plain functor symbol; 1, 2, ... = position in its predicate
  int32_t code = 0;       // first instruction of the clause; 0 = no code
  int32_t next = 0;       // symbol number of the next clause; 0 = last
  std::string source;     // clause text kept for listings and the tracer
  int32_t reserved = 0;
  // a record a removal left behind: no name, no arity, no clause
  bool Blank() const { return name.empty() && arity == 0 && clause == 0; }
};

constexpr int MaxNameLength = 32;

// Case-insensitive name comparison as the symbol and atom tables use it:
// a-z compare as their capitals, everything else exactly, first 32 characters only.
inline char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
bool SameName(const std::string& a, const std::string& b);
std::string FoldName(const std::string& s);  // truncated to 32 and upper-cased a-z

}  // namespace quorvel
