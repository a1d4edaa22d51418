/*
 * Remembers where compiled calls stand in the source, so that calls to missing predicates can be
 * reported with their place after a build. Record looks up the names called in a stretch of code
 * in the lines it came from. UndefinedCalls later turns the stored places of unresolved calls into
 * problems.
 */
#include "BuildProblems.h"

#include <cctype>

#include "Messages.h"
#include "machine/Engine.h"
#include "machine/Listing.h"

namespace quorvel {

namespace {
bool NamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
}  // namespace

int FindName(const std::string& line, const std::string& name) {
  if (name.empty() || name.size() > line.size()) return 0;
  for (size_t at = 0; at + name.size() <= line.size(); ++at) {
    // In "foobar(bar)" the name "bar" is found at column 8, as the match at offset 3 follows a
    // letter.
    if ((at > 0 && NamePart(line[at - 1])) || (at + name.size() < line.size() && NamePart(line[at + name.size()])))
      continue;
    if (SameName(line.substr(at, name.size()), name)) return static_cast<int>(at) + 1;
  }
  return 0;
}

void CallSites::Record(TEngine& engine, int32_t from, int32_t to, const std::string& file,
                       const std::vector<std::string>& lines, int first, int last) {
  // Addresses from `from` on now belong to newly compiled code, so older places kept for them are
  // dropped first.
  sites_.erase(sites_.lower_bound(from), sites_.end());
  if (first < 0 || last >= static_cast<int>(lines.size())) return;
  for (const CodeCall& call : CallsIn(engine, from, to)) {
    // The clause's first line and column 1 stand in when the name is not found in the text.
    BuildProblem site{"", file, first + 1, 1};
    for (int k = first; k <= last; ++k)
      if (int column = FindName(lines[k], call.name)) {
        site.line = k + 1;
        site.column = column;
        break;
      }
    sites_[call.address] = site;
  }
}

std::vector<BuildProblem> CallSites::UndefinedCalls(TEngine& engine) const {
  std::vector<int32_t> addresses;
  for (const auto& entry : sites_) addresses.push_back(entry.first);
  std::vector<BuildProblem> problems;
  for (const CodeCall& call : quorvel::UndefinedCalls(engine, addresses)) {
    BuildProblem p = sites_.at(call.address);
    p.text = MessageText(Msg::UndefinedPredicate, call.name + "/" + std::to_string(call.arity));
    problems.push_back(p);
  }
  return problems;
}

}  // namespace quorvel
