// Calls of predicates that have no clauses.
#include "Engine.h"

namespace quorvel {

namespace {
std::string PredicateKey(const std::string& name, int arity) {
  return FoldName(name.substr(0, MaxNameLength)) + "/" + std::to_string(arity);
}
}  // namespace

void TEngine::NoteDynamic(const std::string& name, int arity) {
  if (dynamicGeneration_ != ProgramGeneration()) {
    dynamic_.clear();
    dynamicGeneration_ = ProgramGeneration();
  }
  dynamic_.insert(PredicateKey(name, arity));
}

bool TEngine::IsDynamic(const std::string& name, int arity) {
  return dynamicGeneration_ == ProgramGeneration() && dynamic_.count(PredicateKey(name, arity)) > 0;
}

void TEngine::UnknownCall(const std::string& name, int arity) {
  if (BuiltinCompiling || IsDynamic(name, arity)) return;
  if (!warnedUnknown_.insert(PredicateKey(name, arity)).second) return;
  host_.ShowWarning(MessageText(Msg::UnknownPredicate, {name, std::to_string(arity)}));
}

}  // namespace quorvel
