/*
 * Runs the language's front end over source texts in compile-only mode and turns what it reports
 * into definitions, calls and problems with their places. Analyser is the front end's listener:
 * Goal collects the goals of a sentence, and SentenceEnd files them once it is known whether the
 * sentence was finished. Messages gather in AnalysisHost until TakeReports moves them to the
 * result under the right file. Calls are checked for missing predicates only after the last file,
 * since a later file may define them. The finished result is then searched by place or by name and
 * arity.
 */
#include "SourceAnalysis.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>

#include "Host.h"
#include "Messages.h"
#include "frontend/Coding.h"

namespace quorvel {

namespace {

bool NameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool SymbolChar(char c) { return std::string_view("+-*/\\^<>=~:.?@#&$").find(c) != std::string_view::npos; }

// The lines of a text, without their line ends.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // The test includes the end of the text, so what follows the last line end is a line too: "a\n"
  // gives "a" and "", and an empty text gives one empty line. The result therefore has at least
  // one line, which Span relies on.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The host of an analysis: no input, no output; what the front end reports is kept.
class AnalysisHost : public Host {
 public:
  struct Report {
    std::string message, file;
    int line = 0, column = 0;
  };
  std::vector<Report> reports;

  bool NextInputLine(std::string&) override { return false; }
  void WriteOutput(int, const std::string&) override {}
  void ShowCompileError(const std::string& message) override {
    reports.push_back({message, ErrorFile, ErrorLine, ErrorColumn});
  }
  void ShowRunError(int, const std::string& message) override { reports.push_back({message, "", 0, 0}); }
  void ShowWarning(const std::string& message) override { warnings.push_back(message); }
  bool ConfinePath(std::string&) override { return readFiles; }

  std::vector<std::string> warnings;  // at the line last read
  bool readFiles = true;
};

class Analyser : public TSourceListener {
 public:
  explicit Analyser(bool readFiles) : engine_(host_), coding_(engine_) {
    host_.readFiles = readFiles;
    coding_.CompileOnly = true;
    coding_.Listener = this;
  }
  // Unhooks the listener while all members are still alive, so that coding_ does not keep a
  // pointer to an object being destroyed.
  ~Analyser() override { coding_.Listener = nullptr; }

  SourceAnalysis Run(const std::vector<SourceFile>& files) {
    for (const SourceFile& f : files) {
      // Replacing the text of a name seen before can leave lines_ with views of the old one. With
      // file_ cleared, Reading splits the new text instead of returning early on an equal name.
      texts_[f.name] = f.text;
      file_.clear();  // its lines are read again from the text given
      Reading(f.name);
      // A stop or halt left from one file must not cut the reading of the next one short.
      coding_.ClearStopFlags();
      coding_.HaltRequested = false;
      host_.reports.clear();
      coding_.ConsultText(f.name, f.text);
      // The callbacks may have left file_ at a file that a directive loaded; what is still to be
      // taken belongs to the file given.
      Reading(f.name);
      TakeReports();
    }
    MarkUndefinedCalls();
    return std::move(result_);
  }

  void Goal(const TCoding& coding, int arity, bool head) override {
    // Segment counts from 1, and its first token is the goal's name.
    const Token& name = coding.Segment[1];
    if (name.line == 0) return;  // a goal the front end made itself, such as initialization's
    Reading(coding.ConsultedFile());
    NoteAsserted(coding, arity, head);
    if (head) {
      head_ = name;
      headArity_ = arity;
    } else {
      // The caller stays -1 until SentenceEnd knows which definition the goal belongs to; for a
      // query or directive it remains so.
      pendingCalls_.push_back({name.text, arity, engine_.LookupBuiltin(name.text, arity), false, file_, Span(name), -1});
    }
    // Variables are gathered over the head and all goals, because a singleton is judged over the
    // whole clause.
    for (int i = 1; i <= coding.SegmentLength; ++i)
      if (coding.Segment[i].kind == TK_VARIABLE) variables_.push_back(coding.Segment[i]);
  }

  void SentenceEnd(const TCoding& coding, bool finished) override {
    Reading(coding.ConsultedFile());
    if (finished && !coding.IsQuery && coding.ClauseSymbol && head_.line > 0) {
      int32_t record = engine_.LastClause(coding.ClauseSymbol);
      // The new clause is the predicate's last one, so the count of clauses is also its number.
      SourceDefinition d{head_.text, headArity_, file_, Span(head_), {}, engine_.ReadTerm(record).source,
                         engine_.CountClauses(coding.ClauseSymbol)};
      const Token& end = coding.Tokens[coding.TokenCount];
      // The end mark is one byte wide and end columns are exclusive, hence the + 1.
      d.clause = {head_.line, head_.column, end.line, end.column + 1};
      // The size before the push is the index the definition is about to get.
      for (SourceCall& c : pendingCalls_) c.caller = static_cast<int>(result_.definitions.size());
      result_.definitions.push_back(std::move(d));
      MarkSingletons();
    } else if (!finished && head_.line > 0 && !coding.ErrorShown && engine_.LookupBuiltin(head_.text, headArity_)) {
      Add(Severity::Warning, Span(head_),
          MessageText(Msg::BuiltinHeadIgnored, head_.text + "/" + std::to_string(headArity_)));
    }
    // The goals of an unfinished sentence are dropped and do not show up as calls.
    if (finished)
      for (SourceCall& c : pendingCalls_) result_.calls.push_back(std::move(c));
    TakeReports();  // keeps the problems in the order of the text
    pendingCalls_.clear();
    variables_.clear();
    // The empty token marks "no head", so a directive that follows is not filed as a clause of the
    // predicate before it.
    head_ = Token{};
  }

 private:
  // The span of the word or symbol at line:column.
  SourceSpan Span(int line, int column) const {
    if (line < 1 || line > static_cast<int>(lines_.size())) {  // found at the end: the last line
      line = static_cast<int>(lines_.size());
      while (line > 1 && lines_[line - 1].empty()) --line;
      column = 0;
    }
    std::string_view text = lines_[line - 1];
    // Column 0 stands for the whole line, as used for warnings, which carry no column.
    if (column < 1 || column > static_cast<int>(text.size()))
      return {line, 1, line, static_cast<int>(text.size()) + 1};
    // The column counts from 1, so used as an index it is already one further. In "foo(X)" at
    // column 1, end runs from 1 to 3 and the span is columns 1 to 4. A character that is neither
    // of a name nor a symbol gives a span of one byte.
    size_t end = column;  // the byte after the first one
    char c = text[column - 1];
    auto runOf = [&](auto pred) {
      while (end < text.size() && pred(text[end])) ++end;
    };
    if (NameChar(c)) runOf(NameChar);
    else if (SymbolChar(c)) runOf(SymbolChar);
    return {line, column, line, static_cast<int>(end) + 1};
  }
  SourceSpan Span(const Token& t) const { return Span(t.line, t.column); }

  void Add(Severity severity, SourceSpan span, std::string message) {
    result_.problems.push_back({severity, file_, span, std::move(message)});
  }

  void TakeReports() {
    // A copy, since Reading changes file_ while the loop switches to the file of each report and
    // back.
    const std::string current = file_;
    for (auto& r : host_.reports) {
      if (!r.file.empty()) Reading(r.file);
      Add(Severity::Error, Span(r.line, r.column), std::move(r.message));
      Reading(current);
    }
    host_.reports.clear();
    for (auto& w : host_.warnings) Add(Severity::Warning, Span(coding_.LineNumber, 0), std::move(w));
    host_.warnings.clear();
  }

  // The file whose lines the places that follow are in: one the analysis was given, or one that
  // a directive loaded, read from disk as the front end read it.
  void Reading(const std::string& name) {
    if (name.empty() || name == file_) return;
    file_ = name;
    auto it = texts_.find(name);
    if (it == texts_.end()) {
      // A file that cannot be opened gives an empty text. Either way the text is kept under its
      // name, so the disk is read once for each file.
      std::ifstream in(name, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      it = texts_.emplace(name, text.str()).first;
    }
    lines_ = SplitLines(it->second);
  }

  // A clause a goal asserts makes its predicate one the program has, as a dynamic declaration does.
  void NoteAsserted(const TCoding& coding, int arity, bool head) {
    static const char* const Adders[] = {"assert", "asserta", "assertz", "retract"};
    const Token& name = coding.Segment[1];
    // The first argument is the token after the opening parenthesis, and it must be an atom; an
    // argument that begins with a variable or a parenthesis is left alone.
    if (head || arity < 1 || coding.SegmentLength < 4 || coding.Segment[3].kind != TK_ATOM) return;
    if (std::none_of(std::begin(Adders), std::end(Adders), [&](const char* a) { return SameName(name.text, a); }))
      return;
    // In "assertz(p(X))" token 4 opens the arguments of p, which gives p/1; in "assertz(p)" it
    // closes the goal, which gives p/0.
    const bool compound = coding.Segment[4].kind == TK_OPEN;
    engine_.NoteDynamic(coding.Segment[3].text, compound ? coding.GroupArity[4] : 0);
  }

  void MarkSingletons() {
    std::map<std::string, std::pair<int, Token>> seen;
    for (const Token& v : variables_) {
      auto& entry = seen[v.text];
      if (entry.first++ == 0) entry.second = v;
    }
    // Goes over the tokens again and not over the map, so that warnings come in the order of the
    // text. For "p(X, Y) :- q(X)." only Y is reported; names that begin with an underscore are
    // exempt.
    for (const Token& v : variables_) {
      const auto& entry = seen[v.text];
      if (entry.first == 1 && v.text[0] != '_')
        Add(Severity::Warning, Span(v), MessageText(Msg::SingletonVariable, v.text));
    }
  }

  void MarkUndefinedCalls() {
    for (SourceCall& c : result_.calls) {
      if (c.builtin || engine_.FindPredicate(c.name, c.arity) || engine_.IsDynamic(c.name, c.arity)) continue;
      // The assignment is meant: a library predicate is marked as such in the call and raises no
      // problem.
      if ((c.library = engine_.LibraryHas(c.name, c.arity))) continue;
      // Add would file the problem under file_, which by now is the last file read, so the call's
      // own file is used.
      result_.problems.push_back({Severity::Warning, c.file, c.span,
                                  MessageText(Msg::UndefinedPredicate, c.name + "/" + std::to_string(c.arity))});
    }
  }

  // Declaration order matters: engine_ is built on host_ and coding_ on engine_, and they are
  // destroyed in reverse.
  AnalysisHost host_;
  TEngine engine_;
  TCoding coding_;
  SourceAnalysis result_;
  std::string file_;
  std::map<std::string, std::string> texts_;  // by file name
  // These are views into a string held by texts_, so they last only as long as that entry is
  // unchanged.
  std::vector<std::string_view> lines_;       // of file_
  Token head_;
  int headArity_ = 0;
  std::vector<SourceCall> pendingCalls_;
  std::vector<Token> variables_;
};

bool SameKey(const std::string& name, int arity, const std::string& otherName, int otherArity) {
  return arity == otherArity && SameName(name, otherName);
}

}  // namespace

bool SourceSpan::Contains(int atLine, int atColumn) const {
  if (atLine < line || atLine > endLine) return false;
  if (atLine == line && atColumn < column) return false;
  // A span within one line also takes the place just past its end, so a cursor right behind a name
  // still finds it: a name at columns 1 to 4 contains column 4.
  return atLine < endLine || atColumn < endColumn || (atColumn == endColumn && line == endLine);
}

const SourceCall* SourceAnalysis::CallAt(const std::string& file, int line, int column) const {
  for (const SourceCall& c : calls)
    if (c.file == file && c.span.Contains(line, column)) return &c;
  return nullptr;
}

const SourceDefinition* SourceAnalysis::HeadAt(const std::string& file, int line, int column) const {
  for (const SourceDefinition& d : definitions)
    if (d.file == file && d.head.Contains(line, column)) return &d;
  return nullptr;
}

std::optional<SourceTarget> SourceAnalysis::TargetAt(const std::string& file, int line, int column) const {
  // Calls are tried before heads; the clause's own name is reached only when no goal covers the
  // place.
  if (const SourceCall* c = CallAt(file, line, column))
    return SourceTarget{c->name, c->arity, c->builtin, c->span, c->library};
  if (const SourceDefinition* d = HeadAt(file, line, column)) return SourceTarget{d->name, d->arity, 0, d->head, false};
  return std::nullopt;
}

std::string SourceDefinition::HeadText() const {
  std::string head = text.substr(0, text.find_first_of("\r\n"));
  // The neck is removed only at the end of the first line: "p(X) :-" with its body on the next
  // line gives "p(X)".
  if (head.size() >= 2 && head.compare(head.size() - 2, 2, ":-") == 0) head.resize(head.size() - 2);
  while (!head.empty() && head.back() == ' ') head.pop_back();
  return head;
}

std::vector<const SourceDefinition*> SourceAnalysis::DefinitionsOf(const std::string& name, int arity) const {
  std::vector<const SourceDefinition*> found;
  for (const SourceDefinition& d : definitions)
    if (SameKey(d.name, d.arity, name, arity)) found.push_back(&d);
  return found;
}

std::vector<const SourceCall*> SourceAnalysis::CallsOf(const std::string& name, int arity) const {
  std::vector<const SourceCall*> found;
  for (const SourceCall& c : calls)
    if (SameKey(c.name, c.arity, name, arity)) found.push_back(&c);
  return found;
}

SourceAnalysis AnalyseSources(const std::vector<SourceFile>& files, bool readFiles) {
  auto analyser = std::make_unique<Analyser>(readFiles);
  return analyser->Run(files);
}

SourceAnalysis AnalyseSource(const std::string& file, const std::string& text) {
  return AnalyseSources({SourceFile{file, text}});
}

int Utf16ToByte(std::string_view line, int units) {
  size_t i = 0;
  while (i < line.size() && units > 0) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    // The lead byte tells the length of the character; a stray byte counts as one. In "aéb", 2
    // units are 3 bytes.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // Four bytes in UTF-8 are a surrogate pair, two units, in UTF-16. An offset between the two
    // halves ends up after the character.
    units -= length == 4 ? 2 : 1;
    i = std::min(line.size(), i + length);
  }
  return static_cast<int>(i);
}

int ByteToUtf16(std::string_view line, int bytes) {
  int units = 0;
  size_t end = std::min(line.size(), static_cast<size_t>(bytes < 0 ? 0 : bytes));
  // A character that begins before the end is counted whole, even when the offset falls inside it.
  for (size_t i = 0; i < end;) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    units += length == 4 ? 2 : 1;
    i += length;
  }
  return units;
}

}  // namespace quorvel
