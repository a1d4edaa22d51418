#include "Coding.h"

namespace quorvel {

bool TCoding::StructureCheck() { return true; }
bool TCoding::CheckNeck() { return true; }
bool TCoding::CheckArguments() { return true; }

}  // namespace quorvel
