// Calls of predicates that have no clauses, and the library that defines some of them.
#include <map>
#include <sstream>
#include <vector>

#include "Engine.h"

namespace quorvel {

// Finds library clauses by name and arity and compiles them into the running program on demand.
// The library text is split once into an index; a call without clauses looks there first and warns
// only if nothing is found. Two sets, of dynamic and of loaded library predicates, hold for one
// program generation and are emptied together when a new one is noted.
extern const char* const LibrarySource;

namespace {
// The name is cut and folded before the arity is added, so spellings that fold alike share one
// entry.
std::string PredicateKey(const std::string& name, int arity) {
  return FoldName(name.substr(0, MaxNameLength)) + "/" + std::to_string(arity);
}

// The library's clauses by predicate, each clause as its lines.
const std::map<std::string, std::vector<std::vector<std::string>>>& LibraryIndex() {
  // Built on the first call and kept, so the references handed out stay valid.
  static const auto index = [] {
    std::map<std::string, std::vector<std::vector<std::string>>> m;
    std::istringstream in(LibrarySource);
    std::vector<std::string>* clause = nullptr;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '%') continue;
      if (line[0] == ' ') {  // continues the clause above
        if (clause) clause->push_back(line);
        continue;
      }
      size_t end = line.find_first_of("( :.");
      std::string name = line.substr(0, end);
      int arity = 0;
      if (end != std::string::npos && line[end] == '(') {
        arity = 1;
        // Counts commas at depth 1 only and jumps over quoted text: p(a, [b,c]) gives 2, as the
        // comma within the brackets is at depth 2.
        for (size_t i = end + 1, depth = 1; i < line.size() && depth > 0; ++i) {
          char c = line[i];
          if (c == '\'') i = line.find('\'', i + 1);
          else if (c == '(' || c == '[') ++depth;
          else if (c == ')' || c == ']') --depth;
          else if (c == ',' && depth == 1) ++arity;
          if (i == std::string::npos) break;
        }
      }
      auto& clauses = m[PredicateKey(name, arity)];
      clauses.emplace_back(1, line);
      // Taken anew after each emplace_back, which may move the vector's elements and leave an
      // older pointer dangling.
      clause = &clauses.back();
    }
    return m;
  }();
  return index;
}
}  // namespace

void TEngine::NoteDynamic(const std::string& name, int arity) {
  if (dynamicGeneration_ != ProgramGeneration()) {
    dynamic_.clear();
    libraryLoaded_.clear();
    dynamicGeneration_ = ProgramGeneration();
  }
  dynamic_.insert(PredicateKey(name, arity));
}

bool TEngine::IsDynamic(const std::string& name, int arity) {
  // Sets from an earlier generation count as empty here, even before NoteDynamic clears them.
  return dynamicGeneration_ == ProgramGeneration() && dynamic_.count(PredicateKey(name, arity)) > 0;
}

bool TEngine::UnknownCall(const std::string& name, int arity) {
  if (BuiltinCompiling) return false;
  if (LoadLibrary(name, arity)) return true;
  if (IsDynamic(name, arity)) return false;
  // insert reports whether the key is new, so each predicate is warned about once.
  if (warnedUnknown_.insert(PredicateKey(name, arity)).second)
    host_.ShowWarning(MessageText(Msg::UnknownPredicate, {name, std::to_string(arity)}));
  return false;
}

std::vector<TEngine::LibraryEntry> TEngine::LibraryPredicates() {
  std::vector<LibraryEntry> entries;
  for (const auto& [key, clauses] : LibraryIndex()) {
    const std::string& first = clauses.front().front();
    std::string name = first.substr(0, first.find_first_of("( :."));
    if (name.empty() || name[0] == '$') continue;
    // The arity follows the last slash, since the name itself may contain one.
    entries.push_back({name, std::atoi(key.c_str() + key.rfind('/') + 1), first});
  }
  return entries;
}

bool TEngine::LibraryHas(const std::string& name, int arity) const {
  return LibraryIndex().count(PredicateKey(name, arity)) > 0;
}

bool TEngine::IsLibraryPredicate(const std::string& name, int arity) const {
  if (!name.empty() && name[0] == '$') return true;
  return dynamicGeneration_ == ProgramGeneration() && libraryLoaded_.count(PredicateKey(name, arity)) > 0;
}

bool TEngine::LoadLibrary(const std::string& name, int arity) {
  const auto& index = LibraryIndex();
  auto it = index.find(PredicateKey(name, arity));
  // A predicate that already has clauses wins over the library's, and no load starts while another
  // is compiling.
  if (it == index.end() || BuiltinCompiling || !CompileQueuedClause || FindPredicate(name, arity)) return false;
  NoteDynamic(name, arity);  // (renews the sets for this program)
  dynamic_.erase(PredicateKey(name, arity));
  FlushTokens();  // output still pending belongs to the console, not to the clauses
  const bool quoteTexts = QuoteTexts, silent = SilentRun;
  BuiltinCompiling = LibraryCompiling = true;
  bool compiled = true;
  for (const auto& clause : it->second) {
    ReleaseLines();
    for (const std::string& line : clause) QueueLine(line);
    // Compiling comes first in the expression, so later clauses are still compiled after one
    // fails.
    compiled = CompileQueuedClause() && compiled;
  }
  ReleaseLines();
  BuiltinCompiling = LibraryCompiling = false;
  QuoteTexts = quoteTexts;
  SilentRun = silent;
  libraryLoaded_.insert(PredicateKey(name, arity));
  return compiled && FindPredicate(name, arity) != 0;
}

void TEngine::DropLibraryPredicate(const std::string& name, int arity) {
  // Names starting with $ pass the first test whatever was loaded, so the second is needed to keep
  // them.
  if (!IsLibraryPredicate(name, arity) || (!name.empty() && name[0] == '$')) return;
  libraryLoaded_.erase(PredicateKey(name, arity));
  RemovePredicate(name, arity);
}

int TEngine::LoadUsedLibrary() {
  int loaded = 0;
  // Loaded clauses may use further library predicates, so the code they add is scanned next: if
  // the top grows from 100 to 140, the next pass covers 101 to 140, until a pass adds nothing.
  for (int32_t from = 1, top = GetCodeTop(); from <= top; from = top + 1, top = GetCodeTop()) {
    for (int32_t at = from; at <= top; ++at) {
      const Instruction i = ReadInstruction(at);
      int32_t symbol = 0;
      int arity = 0;
      switch (i.op) {
        case OP_call: symbol = i.a; arity = i.b; break;
        // Structures count like calls, so a goal that is only built as data gets its clauses too.
        case OP_put_structure: case OP_put_structure_x: case OP_get_structure: case OP_get_structure_x:
          symbol = i.a;
          arity = ReadTerm(symbol).arity;
          break;
        case OP_put_constant: case OP_set_constant: case OP_unify_constant: case OP_get_constant: {
          const std::string& atom = AtomName(i.a);
          if (LibraryHas(atom, 0) && LoadLibrary(atom, 0)) ++loaded;
          continue;
        }
        default: continue;
      }
      if (symbol < FirstSymbol) continue;
      const std::string name = ReadTerm(symbol).name;
      if (LibraryHas(name, arity) && LoadLibrary(name, arity)) ++loaded;
    }
  }
  return loaded;
}

}  // namespace quorvel
