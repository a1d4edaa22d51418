#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A stretch of a source text: 1-based lines and byte columns, the end column just past it.
struct SourceSpan {
  int line = 0;
  int column = 0;
  int endLine = 0;
  int endColumn = 0;
  bool Contains(int atLine, int atColumn) const;
};

enum class Severity { Error, Warning };

struct SourceProblem {
  Severity severity = Severity::Error;
  std::string file;
  SourceSpan span;
  std::string message;  // the console's own text
};

// One clause of a predicate.
struct SourceDefinition {
  std::string name;  // as written in the head
  int arity = 0;
  std::string file;
  SourceSpan head;    // the head's name
  SourceSpan clause;  // from the head to the end mark
  std::string text;   // the clause text the predicate views show
  int clauseNumber = 0;
  // The head as the text begins: its first line without a neck after it.
  std::string HeadText() const;
};

// A goal: a call of a predicate or of a built-in.
struct SourceCall {
  std::string name;  // as written
  int arity = 0;
  int builtin = 0;  // the catalogue's number, 0 for a predicate
  bool library = false;  // a predicate the program does not define and the library does
  std::string file;
  SourceSpan span;   // the goal's name
  int caller = -1;   // the clause (index in definitions) it is in; -1 in a query or directive
};

// What a place names: the predicate or built-in of a goal, or of a clause's head.
struct SourceTarget {
  std::string name;
  int arity = 0;
  int builtin = 0;
  SourceSpan span;  // the name there
  bool library = false;
  std::string Indicator() const { return name + "/" + std::to_string(arity); }
};

struct SourceFile {
  std::string name;
  std::string text;
};

// What one reading of a program's text found.
struct SourceAnalysis {
  std::vector<SourceProblem> problems;  // in the order they were found, file by file
  std::vector<SourceDefinition> definitions;
  std::vector<SourceCall> calls;

  // The call or the head whose name is at the place, or nullptr.
  const SourceCall* CallAt(const std::string& file, int line, int column) const;
  const SourceDefinition* HeadAt(const std::string& file, int line, int column) const;
  std::optional<SourceTarget> TargetAt(const std::string& file, int line, int column) const;
  // The clauses of name/arity (names compare as the engine compares them) and the calls of it.
  std::vector<const SourceDefinition*> DefinitionsOf(const std::string& name, int arity) const;
  std::vector<const SourceCall*> CallsOf(const std::string& name, int arity) const;
};

// Reads the files in order into a fresh engine of their own, as a project build consults them,
// without running any query or directive. The files that directives load are read from disk,
// unless `readFiles` is false (then they are not found).
SourceAnalysis AnalyseSources(const std::vector<SourceFile>& files, bool readFiles = true);
SourceAnalysis AnalyseSource(const std::string& file, const std::string& text);

// Offsets into a line (0-based) in UTF-16 code units, as editors count, and in bytes, as the
// analysis counts; past the end they stop at the end.
int Utf16ToByte(std::string_view line, int units);
int ByteToUtf16(std::string_view line, int bytes);

}  // namespace quorvel
