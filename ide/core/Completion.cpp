/*
 * Collects names in one sorted set and lists those that begin with a prefix. AddProgram feeds the
 * set from the built-in catalogue and the engine's symbols, AddSource from plain source text, so a
 * name met in several places is offered once. NameStart finds where the prefix begins, using the
 * same test for name characters as the scan of the source.
 */
#include "Completion.h"

#include <cctype>

#include "builtins/Catalogue.h"
#include "machine/Engine.h"

namespace quorvel {

namespace {
bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool Lower(char c) { return std::islower(static_cast<unsigned char>(c)); }

bool SameStart(const std::string& name, const std::string& prefix) {
  if (name.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}
}  // namespace

void TCompletionNames::AddProgram(const TEngine* engine) {
  for (const BuiltinRow& row : CatalogueRows())
    if (!row.name.empty() && std::isalpha(static_cast<unsigned char>(row.name[0]))) names_.insert(std::string(row.name));
  if (!engine) return;
  for (int32_t r = FirstSymbol; r <= engine->SymbolTop(); ++r) {
    const Term& t = engine->ReadTerm(r);
    if (t.clause == 1 && t.code > 0 && !t.name.empty() && NameChar(t.name[0])) names_.insert(t.name);
  }
}

void TCompletionNames::AddSource(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // The quote state starts afresh on each line, so an unclosed quote hides names only up to the
    // end of its own line.
    char quote = 0;
    for (size_t i = 0; i < line.size();) {
      const char c = line[i];
      if (quote) {
        if (c == quote) quote = 0;
        ++i;
      } else if (c == '%') {
        break;
      } else if (c == '\'' || c == '"') {
        quote = c;
        ++i;
      } else if (NameChar(c)) {
        size_t end = i;
        while (end < line.size() && NameChar(line[end])) ++end;
        if (Lower(c)) names_.insert(line.substr(i, end - i));
        // The whole word is skipped whether it was kept or not, so "Xfoo" does not yield "foo".
        i = end;
      } else {
        ++i;
      }
    }
  }
}

std::vector<std::string> TCompletionNames::Candidates(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& name : names_)
    if (name != prefix && SameStart(name, prefix)) found.push_back(name);
  return found;
}

int NameStart(const std::string& line, int column) {
  // A column past the end counts as the end of the line.
  int start = std::min(column, static_cast<int>(line.size()));
  while (start > 0 && NameChar(line[start - 1])) --start;
  return start;
}

}  // namespace quorvel
