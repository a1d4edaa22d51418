#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

class TMachineStore;

// One line per instruction from `from` to `to`: "name a b" with operands named by kind.
std::vector<std::string> ListCode(const TMachineStore& store, int32_t from, int32_t to);
// Just the operation names, for compact comparisons in tests.
std::vector<std::string> ListOpcodes(const TMachineStore& store, int32_t from, int32_t to);

}  // namespace quorvel
