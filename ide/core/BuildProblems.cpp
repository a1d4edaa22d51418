/*
 * Remembers where each compiled call stands in its source text and reports the calls that lead to
 * no predicate. Record takes the code of a stretch of source lines and stores a place per code
 * address. UndefinedCalls reads those addresses again at the end, so a predicate defined after its
 * first call is not reported.
 */
#include "BuildProblems.h"

#include <cctype>
#include <set>

#include "Messages.h"
#include "machine/Engine.h"
#include "machine/Opcodes.h"

namespace quorvel {

namespace {
bool NamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
}  // namespace

int FindName(const std::string& line, const std::string& name) {
  if (name.empty() || name.size() > line.size()) return 0;
  for (size_t at = 0; at + name.size() <= line.size(); ++at) {
    // A match must not touch a letter, digit or underscore: in "reappend(X), append(Y)" the name
    // append is found at column 14, not 3.
    if ((at > 0 && NamePart(line[at - 1])) || (at + name.size() < line.size() && NamePart(line[at + name.size()])))
      continue;
    if (SameName(line.substr(at, name.size()), name)) return static_cast<int>(at) + 1;
  }
  return 0;
}

void CallSites::Record(TEngine& engine, int32_t from, int32_t to, const std::string& file,
                       const std::vector<std::string>& lines, int first, int last) {
  // Code from this address upwards is recorded anew, so older sites there would be stale.
  sites_.erase(sites_.lower_bound(from), sites_.end());
  if (first < 0 || last >= static_cast<int>(lines.size())) return;
  for (int32_t a = from; a < to; ++a) {
    Instruction i = engine.ReadInstruction(a);
    if (i.op != OP_call) continue;
    const std::string& name = engine.ReadTerm(i.a).name;
    // The first line, column 1, stands in when the name is on none of the lines.
    BuildProblem site{"", file, first + 1, 1};
    for (int k = first; k <= last; ++k)
      if (int column = FindName(lines[k], name)) {
        site.line = k + 1;
        site.column = column;
        break;
      }
    sites_[a] = site;
  }
}

std::vector<BuildProblem> CallSites::UndefinedCalls(TEngine& engine) const {
  std::vector<BuildProblem> problems;
  std::set<std::string> seen;
  for (const auto& [address, site] : sites_) {
    Instruction i = engine.ReadInstruction(address);
    if (i.op != OP_call) continue;
    const Term& callee = engine.ReadTerm(i.a);
    const std::string arity = "/" + std::to_string(callee.arity);
    if (!seen.insert(FoldName(callee.name) + arity).second) continue;
    if (engine.LookupBuiltin(callee.name, callee.arity) || engine.FindPredicate(callee.name, callee.arity)) continue;
    BuildProblem p = site;
    p.text = MessageText(Msg::UndefinedPredicate, callee.name + arity);
    problems.push_back(p);
  }
  return problems;
}

}  // namespace quorvel
