#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

// What the machine knows of a built-in: its row of the catalogue, and the executor it calls.
struct BuiltinContext;
enum class BuiltinResult { Succeed, Fail, OwnExit };  // OwnExit: the built-in has set P itself
using BuiltinExecutor = BuiltinResult (*)(BuiltinContext&);

// How the executor runs a built-in (the flow column of Catalogue.def).
enum class BuiltinFlow : uint8_t {
  Framed,    // in a frame of its own, leaving by the common exit
  Redo,      // framed, with a choice point at its call site for a second answer
  Unframed,  // no frame; may leave by its own way (BuiltinResult::OwnExit)
  Light,     // touches no frame: framed only while tracing, leaving by the common exit
};

struct BuiltinRow {
  int number = 0;
  std::string_view name;
  int minArity = 0;
  int maxArity = 0;
  bool exactCase = false;       // the name compares with letter case
  bool traceCallArity = false;  // the trace shows the call's arity, not the row's
  BuiltinExecutor executor = nullptr;
  BuiltinFlow flow = BuiltinFlow::Framed;
};

// The catalogue's rows (Catalogue.def), defined with it in builtins/Catalogue.cpp.
// A name compared with letter case that has letters (datenow, not "=="): only a goal spelled
// exactly so is the built-in, whatever spelling the atom table keeps for the name.
bool SpellingCounts(const BuiltinRow& row);

// The row for a goal name and arity among `rows`, or nullptr.
const BuiltinRow* MatchRow(const std::string& name, int arity, const BuiltinRow* rows, size_t count);
// The engine's own catalogue.
const BuiltinRow* LookupCatalogue(const std::string& name, int arity);
const BuiltinRow* CatalogueRow(int number);
// Every row, in table order.
std::span<const BuiltinRow> CatalogueRows();

}  // namespace quorvel
