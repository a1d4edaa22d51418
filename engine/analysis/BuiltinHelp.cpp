/*
 * Builds one table of help entries by cutting signatures and meanings out of the manual's HTML,
 * and answers lookups from it. ReadManual walks the table rows, ReadSignature works out a name and
 * arity, and Table joins these entries first to the catalogue's rows and then to the library's
 * predicates. The table is made on the first request and not changed afterwards, so the pointers
 * handed out stay good for the rest of the run. Its indexes are keyed by folded names, so a lookup
 * has to fold its name too.
 */
#include "BuiltinHelp.h"

#include <string_view>
#include <unordered_map>

#include "builtins/Catalogue.h"
#include "machine/Engine.h"

namespace quorvel {

namespace {

constexpr std::string_view ManualText =
#include "ManualText.inc"
    ;

std::string Unescape(std::string_view s) {
  static const std::pair<std::string_view, char> entities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
  std::string out;
  // Text that has been decoded is not looked at again, so "&amp;lt;" gives "&lt;" and not "<". An
  // ampersand that begins none of the entities is copied as it is.
  for (size_t i = 0; i < s.size(); ++i) {
    bool done = false;
    if (s[i] == '&')
      for (auto [entity, c] : entities)
        if (s.substr(i, entity.size()) == entity) {
          out += c;
          i += entity.size() - 1;
          done = true;
          break;
        }
    if (!done) out += s[i];
  }
  return out;
}

// The text of an HTML fragment: tags dropped, blanks run together.
std::string PlainText(std::string_view html) {
  // Tags go before entities are decoded; the other way round, an escaped "<" in a signature would
  // be taken for the start of a tag.
  std::string text;
  bool inTag = false;
  for (char c : html) {
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    else if (!inTag) text += (c == '\n' || c == '\t' || c == '\r') ? ' ' : c;
  }
  std::string collapsed;
  for (char c : Unescape(text))
    if (c != ' ' || (!collapsed.empty() && collapsed.back() != ' ')) collapsed += c;
  while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
  return collapsed;
}

struct ManualEntry {
  std::string name;
  int arity = 0;
  // When true, arity is the least number of arguments, not the exact one.
  bool variadic = false;
  std::string signature, meaning;
};

bool WordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The name and arity a signature such as "arg(K, T, A)", "X is E" or "nl" shows.
bool ReadSignature(const std::string& signature, ManualEntry& e) {
  std::string s = signature;
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
  if (s.empty()) return false;
  size_t open = s.find('(');
  if (open != std::string::npos && open > 0 && s.back() == ')' && WordChar(s[0])) {
    e.name = s.substr(0, open);
    for (char c : e.name)
      if (!WordChar(c)) return false;
    // The length leaves out both parentheses: "arg(K, T, A)" has 12 characters and open is 3, so 7
    // remain, "K, T, A".
    std::string_view args(s.data() + open + 1, s.size() - open - 2);
    // Only commas outside inner brackets separate arguments: "p([A, B], C)" has arity 2.
    int depth = 0;
    e.arity = args.find_first_not_of(' ') == std::string_view::npos ? 0 : 1;
    for (char c : args) {
      if (c == '(' || c == '[') ++depth;
      else if (c == ')' || c == ']') --depth;
      else if (c == ',' && depth == 0) ++e.arity;
    }
    e.variadic = args.find("...") != std::string_view::npos;
    // The dots were counted as an argument of their own: "f(A, ...)" counts 2 and is stored as at
    // least 1.
    if (e.variadic) --e.arity;
    return true;
  }
  std::vector<std::string> words;
  for (size_t i = 0; i < s.size();) {
    size_t j = s.find(' ', i);
    if (j == std::string::npos) j = s.size();
    if (j > i) words.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  // Three words are read as an infix operator between its operands and two as a prefix operator
  // before its operand, so "X is E" gives is/2.
  if (words.size() == 3) {
    e.name = words[1];
    e.arity = 2;
  } else if (words.size() == 2) {
    e.name = words[0];
    e.arity = 1;
  } else if (words.size() == 1 && WordChar(s[0])) {
    e.name = s;
    e.arity = 0;
  } else {
    return false;
  }
  return true;
}

// Each table row of the manual whose first cell names code: a signature and its meaning.
std::vector<ManualEntry> ReadManual() {
  std::vector<ManualEntry> entries;
  std::string_view m = ManualText;
  for (size_t row = m.find("<tr><td><code>"); row != std::string_view::npos;
       row = m.find("<tr><td><code>", row + 1)) {
    size_t firstEnd = m.find("</td>", row);
    if (firstEnd == std::string_view::npos) break;
    size_t second = m.find("<td>", firstEnd);
    size_t secondEnd = second == std::string_view::npos ? second : m.find("</td>", second);
    if (secondEnd == std::string_view::npos) break;
    std::string meaning = PlainText(m.substr(second + 4, secondEnd - second - 4));
    // One cell may show several signatures; each becomes an entry with the row's meaning. When no
    // more are found, npos is greater than firstEnd and ends the loop.
    for (size_t code = m.find("<code>", row); code < firstEnd; code = m.find("<code>", code + 1)) {
      size_t close = m.find("</code>", code);
      if (close == std::string_view::npos || close > firstEnd) break;
      ManualEntry e;
      e.signature = PlainText(m.substr(code + 6, close - code - 6));
      e.meaning = meaning;
      if (ReadSignature(e.signature, e)) entries.push_back(std::move(e));
    }
  }
  return entries;
}

// The first entry that fits the arity wins. Failing that, the first of the same name is returned,
// so a caller that needs the exact arity must check it.
const ManualEntry* FindEntry(const std::vector<ManualEntry>& entries, const std::string& name, int arity) {
  const ManualEntry* sameName = nullptr;
  for (const ManualEntry& e : entries) {
    if (!SameName(e.name, name)) continue;
    if (e.arity == arity || (e.variadic && arity >= e.arity)) return &e;
    if (!sameName) sameName = &e;
  }
  return sameName;
}

struct HelpTable {
  // The maps hold positions in this vector and not pointers, because it still grows while they are
  // filled.
  std::vector<BuiltinHelp> all;
  std::unordered_map<std::string, std::vector<size_t>> byName;  // folded name
  std::unordered_map<std::string, size_t> library;               // folded name/arity
};

const HelpTable& Table() {
  static const HelpTable table = [] {
    HelpTable t;
    const std::vector<ManualEntry> entries = ReadManual();
    for (const BuiltinRow& row : CatalogueRows()) {
      if (row.name[0] == '$') continue;  // the library's natives, which programs cannot name
      // A wide range is listed at its least arity alone: 1 to 4 arguments give four entries, 1 to
      // 5 give one.
      const int last = row.maxArity - row.minArity > 3 ? row.minArity : row.maxArity;
      for (int arity = row.minArity; arity <= last; ++arity) {
        std::string name(row.name);
        BuiltinHelp h{name, arity, name + "/" + std::to_string(arity), ""};
        if (const ManualEntry* e = FindEntry(entries, name, arity)) {
          h.signature = e->signature;
          h.meaning = e->meaning;
        }
        // The index is taken before the entry is appended, when the size is still the position it
        // will get.
        t.byName[FoldName(name)].push_back(t.all.size());
        t.all.push_back(std::move(h));
      }
    }
    for (const TEngine::LibraryEntry& p : TEngine::LibraryPredicates()) {
      BuiltinHelp h{p.name, p.arity, p.name + "/" + std::to_string(p.arity), "from the library: " + p.firstLine, true};
      // Stricter than for the catalogue: an entry of another arity would describe a different
      // predicate, so the first clause is kept instead.
      if (const ManualEntry* e = FindEntry(entries, p.name, p.arity); e && e->arity == p.arity) {
        h.signature = e->signature;
        h.meaning = e->meaning;
      }
      t.library[FoldName(p.name) + "/" + std::to_string(p.arity)] = t.all.size();
      t.all.push_back(std::move(h));
    }
    return t;
  }();
  return table;
}

}  // namespace

const BuiltinHelp* FindBuiltinHelp(const std::string& name, int arity) {
  const BuiltinRow* row = LookupCatalogue(name, arity);
  if (!row) return nullptr;
  const HelpTable& t = Table();
  auto it = t.byName.find(FoldName(std::string(row->name)));
  if (it == t.byName.end()) return nullptr;
  // The name's first entry stands in when the arity has none of its own, as happens for arities
  // left out of a wide range.
  const BuiltinHelp* best = &t.all[it->second.front()];
  for (size_t i : it->second)
    if (t.all[i].arity == arity) best = &t.all[i];
  return best;
}

const BuiltinHelp* FindLibraryHelp(const std::string& name, int arity) {
  const HelpTable& t = Table();
  auto it = t.library.find(FoldName(name) + "/" + std::to_string(arity));
  return it == t.library.end() ? nullptr : &t.all[it->second];
}

const std::vector<BuiltinHelp>& AllBuiltinHelp() { return Table().all; }

}  // namespace quorvel
