// The XML converter on any text: every fact it writes must read back as one clause.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ConvertXMLUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvel;
  TNodeIds ids(1);
  TXmlConverter converter(ids);
  std::string top;
  std::string facts = converter.XmlToFacts(std::string(reinterpret_cast<const char*>(data), size), top);
  // outside quoted text a fact holds no line break and no full stop but its last
  bool inQuote = false;
  char quote = 0;
  for (size_t i = 0; i < facts.size(); ++i) {
    char c = facts[i];
    if (inQuote) {
      if (c == quote) {
        if (i + 1 < facts.size() && facts[i + 1] == quote) ++i;
        else inQuote = false;
      }
    } else if (c == '\'' || c == '"') {
      inQuote = true;
      quote = c;
    } else if (c == '.' && !(i + 1 == facts.size() || facts[i + 1] == '\r')) {
      std::abort();
    }
  }
  if (inQuote) std::abort();
  FactLines(facts);
  return 0;
}
