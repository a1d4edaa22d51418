// The distribution-file loader on arbitrary bytes. The first byte picks the form of
// the rest: even, a whole file; odd, five 16-bit section lengths and the plain
// sections, assembled into a file here so that mutations reach every field.
// What loads is then queried when bits 1 and 2 of that byte are set: nothing that
// loads may crash the engine.
#include <cctype>
#include <cstddef>
#include <cstdint>

#include "FuzzHost.h"
#include "compiled/CompiledFile.h"
#include "compiled/CompiledImage.h"

using namespace quorvel;

namespace {

std::string AssembleFromSections(const uint8_t* data, size_t size) {
  CompiledSections sections;
  size_t at = 10;
  for (int i = 0; i < 5; ++i) {
    size_t wanted = size >= 10 ? static_cast<size_t>(data[2 * i] | (data[2 * i + 1] << 8)) : 0;
    size_t n = at < size ? std::min(wanted, size - at) : 0;
    sections.part[static_cast<size_t>(i)].assign(reinterpret_cast<const char*>(data) + at, n);
    at += n;
  }
  return AssembleCompiledFile(sections, "");
}

bool PlainName(const std::string& name) {
  if (name.empty() || !std::islower(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzzing::FuzzSession s;
  bool loaded;
  if (data[0] % 2 == 0) {
    loaded = LoadCompiledImage(s.engine, data + 1, size - 1);
  } else {
    std::string file = AssembleFromSections(data + 1, size - 1);
    loaded = LoadCompiledImage(s.engine, reinterpret_cast<const uint8_t*>(file.data()), file.size());
  }
  // Querying costs far more than loading: only inputs with bits 1 and 2 of the first
  // byte set are queried, so the loader's checks see several times the inputs.
  if (!loaded || (data[0] & 6) != 6) return 0;

  // Call a few predicates with fresh variables.
  std::vector<std::string> queries;
  for (int32_t n = FirstSymbol; n <= s.engine.SymbolTop() && queries.size() < 3; ++n) {
    const Term& t = s.engine.ReadTerm(n);
    if (t.clause != 1 || t.code <= 0 || t.arity > 3 || !PlainName(t.name)) continue;
    std::string q = "?- " + t.name;
    for (int k = 0; k < t.arity; ++k) q += (k ? ", V" : "(V") + std::to_string(k);
    queries.push_back(q + (t.arity ? ")." : "."));
  }
  for (const std::string& q : queries) s.Type(q);
  return 0;
}
