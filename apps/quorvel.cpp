// quorvel [--views] [--project FILE.ntr] [FILE...]: the terminal console.
// quorvel --compile OUT.Prolog [--project FILE.ntr] [FILE...]: write a distribution file.
// quorvel --load FILE.Prolog: the console on a distribution file's program.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "TerminalView.h"
#include "core/ProjectFile.h"
#include "compiled/CompiledFile.h"

namespace {

// Only sets a flag, because little else is allowed in a signal handler; PumpEvents does the
// stopping when the console next calls it.
void OnInterrupt(int) { quorvel::TerminalView::Interrupted = 1; }

std::string Quoted(const std::string& path) {
  std::string q = "'";
  // A quote inside the path is doubled, so it's.pl becomes 'it''s.pl'; otherwise it would end the
  // atom early in the consult goal.
  for (char c : path) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

// The source paths a project file lists, as the main window builds them.
std::vector<std::string> ProjectFiles(const std::string& project) {
  std::vector<std::string> entries;
  quorvel::ReadProjectFile(project, entries);
  return quorvel::ProjectSourcePaths(project, entries);
}

// Why OUT may not be written as a distribution file (it would replace a source), or empty.
std::string RefusedOutput(const std::string& out, const std::vector<std::string>& sources) {
  const std::string ending = ".Prolog";
  if (out.size() <= ending.size() || out.compare(out.size() - ending.size(), ending.size(), ending) != 0)
    return "the output must be a file ending in .Prolog";
  std::error_code ec;
  for (const auto& source : sources)
    if (std::filesystem::equivalent(out, source, ec)) return "the output is one of the sources (" + source + ")";
  return "";
}

// The operators the program declared with op/3, as op/3 goals: a distribution file holds code and
// tables but no operators, so a loaded program reads its terms without them.
std::string DeclaredOperators(const quorvel::TEngine& engine) {
  std::string list;
  const auto& table = engine.Operators;
  for (int n = table.PredefinedCount() + 1; n <= table.Count(); ++n) {
    const auto& op = table.Entry(n);
    if (op.kind != quorvel::OperatorEntry::Operator) continue;
    std::string type;
    if (op.left) type += op.left;
    type += 'f';
    if (op.right) type += op.right;
    list += (list.empty() ? "" : ", ") + ("op(" + std::to_string(op.precedence) + ", " + type + ", " + op.name + ")");
  }
  return list;
}

void Usage() {
  std::fputs(
      "usage: quorvel [--views] [--standard|--native] [--project FILE.ntr] [FILE...]\n"
      "       quorvel --compile OUT.Prolog [--project FILE.ntr] [FILE...]\n"
      "       quorvel --load FILE.Prolog\n"
      "  Consults each FILE (or builds the project), then reads clauses and queries.\n"
      "  --views   print the predicate tree and clause list before leaving\n"
      "  --standard  read every file and typed input as standard Prolog; --native: none\n"
      "              (by default .pl, .pro and .prolog files are standard, others native)\n"
      "  At the prompt: \\views, \\traceall, \\trace, \\notrace; Ctrl-C stops a query, Ctrl-D leaves.\n",
      stderr);
}

}  // namespace

int Main(int argc, char** argv) {
  using namespace quorvel;
  bool views = false;
  std::string project;
  std::vector<std::string> files;
  std::string compileTo, loadFrom;
  auto dialect = TCoding::DialectRule::ByExtension;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--views") {
      views = true;
    } else if (arg == "--standard" || arg == "--native") {
      dialect = arg == "--standard" ? TCoding::DialectRule::Standard : TCoding::DialectRule::Native;
    } else if (arg == "--compile" && i + 1 < argc) {
      compileTo = argv[++i];
    } else if (arg == "--load" && i + 1 < argc) {
      loadFrom = argv[++i];
    } else if (arg == "--project" && i + 1 < argc) {
      project = argv[++i];
    } else if (arg == "--help" || arg == "-h" || (arg.size() > 1 && arg[0] == '-')) {
      Usage();
      return arg == "--help" || arg == "-h" ? 0 : 2;
    } else {
      files.push_back(arg);
    }
  }

  if (!compileTo.empty()) {
    std::vector<std::string> sources = files;
    if (!project.empty()) {
      sources.push_back(project);
      for (const auto& file : ProjectFiles(project)) sources.push_back(file);
    }
    if (std::string why = RefusedOutput(compileTo, sources); !why.empty()) {
      std::fprintf(stderr, "quorvel: cannot write %s: %s\n", compileTo.c_str(), why.c_str());
      return 1;
    }
  }

  const bool interactive = isatty(STDIN_FILENO);
  std::signal(SIGINT, OnInterrupt);
  TerminalView view(interactive);
  TRunConsole console(view, view);
  view.Attach(console);
  console.FillViewsAfterRun = false;  // filled when they are printed
  console.KeptLines = 2000000;  // every line is written out, so a long trace is held whole until it ends
  if (views) view.PrintViewsOnClose();

  if (!project.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(project, ec)) {
      std::fprintf(stderr, "%s\n", UiText(Ui::FileDoesNotExist, project).c_str());
      return 1;
    }
    console.BuildAndRun(project, ProjectFiles(project));
    if (console.FBuilding || !console.engine()) return 1;  // the build stopped at an error
  } else {
    console.StartQoProlog();
  }
  if (console.coding()) {
    console.coding()->Dialect = dialect;
    console.coding()->StandardMode = dialect == TCoding::DialectRule::Standard;  // typed input too
  }
  if (!loadFrom.empty() && console.engine()) {
    std::string reason;
    if (!LoadCompiledFile(*console.engine(), loadFrom, reason)) {
      std::fprintf(stderr, "quorvel: cannot load %s: %s\n", loadFrom.c_str(), reason.c_str());
      return 1;
    }
  }
  for (const auto& file : files) {
    if (!console.engine()) break;
    console.Type("consult(" + Quoted(file) + ").");
    console.Enter();
  }

  if (!compileTo.empty()) {
    if (!console.engine() || view.ErrorReported()) return 1;  // the error is on standard error already
    std::string reason;
    console.engine()->LoadUsedLibrary();  // the distribution file carries the library predicates it calls
    if (!WriteCompiledFile(*console.engine(), compileTo, reason)) {
      std::fprintf(stderr, "quorvel: cannot write %s: %s\n", compileTo.c_str(), reason.c_str());
      return 1;
    }
    if (std::string ops = DeclaredOperators(*console.engine()); !ops.empty())
      std::fprintf(stderr, "quorvel: warning: %s does not carry the operators declared with op/3; a program loaded from it lacks %s\n",
                   compileTo.c_str(), ops.c_str());
    return 0;
  }

  view.ReadUntilClosed();
  return view.ErrorReported() ? 1 : 0;
}

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {  // a run that exhausts memory is stopped below; this is the last resort
    std::fputs("quorvel: out of memory\n", stderr);
    return 1;
  }
}
