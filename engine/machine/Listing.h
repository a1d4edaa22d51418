#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

class TMachineStore;
class TEngine;

// One line per instruction from `from` to `to`: "name a b" with operands named by kind.
std::vector<std::string> ListCode(const TMachineStore& store, int32_t from, int32_t to);
// Just the operation names, for compact comparisons in tests.
std::vector<std::string> ListOpcodes(const TMachineStore& store, int32_t from, int32_t to);

// A call instruction of the code: where it is and the predicate it names.
struct CodeCall {
  int32_t address = 0;
  std::string name;
  int arity = 0;
};
// The call instructions in [from, to).
std::vector<CodeCall> CallsIn(const TMachineStore& store, int32_t from, int32_t to);
// Of the calls at `addresses` (in that order), the first of each predicate (its name compared without
// letter case) that is still a call and names neither a clause nor a built-in.
std::vector<CodeCall> UndefinedCalls(TEngine& engine, const std::vector<int32_t>& addresses);

}  // namespace quorvel
