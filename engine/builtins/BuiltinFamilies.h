#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Arithmetic.h"
#include "Catalogue.h"
#include "Operators.h"
#include "machine/BuiltinCall.h"

namespace quorvel {

// The value of a number or a signed number.
std::optional<double> NumericValue(TEngine& engine, Cell c);

// call/N of a lambda, Params>>Body or Free/Params>>Body (LibraryBuiltins.cpp).
bool IsLambda(TEngine& engine, Cell goal);
BuiltinResult CallLambda(BuiltinContext& call);

// Every executor named in Catalogue.def, by family.
#define BUILTIN(number, name, least, most, exact, callArity, flow, id) BuiltinResult Builtin##id(BuiltinContext&);
#define BUILTIN_ALIAS(...)
#include "Catalogue.def"
#undef BUILTIN

}  // namespace quorvel
