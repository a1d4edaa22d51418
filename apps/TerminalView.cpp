#include "TerminalView.h"

#include <cstdio>
#include <iostream>

#ifdef QUORVEL_HAVE_EDITLINE
#include <editline/readline.h>
#endif

namespace quorvel {

// A signal handler can write this type in one piece; PumpEvents, ReadLine and ReadUntilClosed
// clear it later in ordinary code.
volatile std::sig_atomic_t TerminalView::Interrupted = 0;

void TerminalView::Print() {
  if (!console_) return;
  // While tracing, lines may still be numbered or dropped: they are shown when the run ends.
  if (console_->FTraceAll || console_->FTraceSucceeded) return;
  const auto& display = console_->Display;
  if (printed_ > display.size()) printed_ = display.size();
  for (; printed_ < display.size(); ++printed_) {
    const DisplayLine& line = display[printed_];
    std::string text = line.text;
    switch (line.origin) {
      case DisplayLine::Typed:
      case DisplayLine::Marker:
        continue;
      case DisplayLine::Completed:
        text.pop_back();  // the blank the console added to end the line
        break;
      case DisplayLine::Console:
        if (!interactive_ || text.find_first_not_of(' ') == std::string::npos) continue;
        break;
      case DisplayLine::Error:
        continue;  // on standard error already
      case DisplayLine::Output:
        break;
    }
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
}

void TerminalView::ShowError(const std::string& message) {
  errorReported_ = true;
  Print();
  // a consult error's place first, as compilers and editors show it
  std::string place, text = message;
  if (console_ && !console_->ErrorFile.empty()) {
    const std::string& file = console_->ErrorFile;
    place = file + ":" + std::to_string(console_->ErrorLine) + ": ";
    // a message that names its file already (an open mark at the end) names it once
    if (text.compare(0, file.size(), file) == 0 && text.size() > file.size() && text[file.size()] == ' ')
      text = text.substr(file.size() + 1);
  }
  std::fprintf(stderr, "%s%s%s\n", interactive_ ? "*** " : "", place.c_str(), text.c_str());
  std::fflush(stderr);
}

void TerminalView::Warning(const std::string& message) {
  Print();
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
}

void TerminalView::Note(const std::string& message) {
  if (!interactive_) return;
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
}

// Information also sets errorReported_, and so changes the exit status that main returns.
void TerminalView::ShowInformation(const std::string& message) { ShowError(message); }

bool TerminalView::Confirm(const std::string& question) {
  (void)question;
  return true;  // Ctrl-C is the terminal's answer already
}

// Lines held back while tracing and not yet written are lost with the display: say how many.
void TerminalView::DisplayFull() {
  if (!console_) return;
  const auto& display = console_->Display;
  int held = 0;
  for (size_t k = printed_; k < display.size(); ++k)
    held += display[k].origin == DisplayLine::Output || display[k].origin == DisplayLine::Completed;
  if (held == 0) return;
  std::printf("%s\n", UiText(Ui::LinesNotShown, {std::to_string(held), std::to_string(console_->KeptLines)}).c_str());
  printed_ = display.size();
}

void TerminalView::PumpEvents() {
  if (!Interrupted || !console_) return;
  // Cleared before the state is looked at, so a Ctrl-C that arrives while the console is Ready
  // cannot stop the next query.
  Interrupted = 0;
  if (console_->FState != TRunConsole::Ready) {
    console_->AbortKey();
    if (interactive_) std::fputs("\n*** Stopped.\n", stderr);
  }
}

bool TerminalView::ReadLine(std::string& line) {
  bool continuing = false;
  if (console_) {
    const auto& d = console_->Display;
    continuing = !d.empty() && d.back().origin == DisplayLine::Typed;
  }
  const char* prompt = continuing ? "|    " : "> ";
#ifdef QUORVEL_HAVE_EDITLINE
  if (interactive_) {
    char* text = readline(prompt);
    while (!text && Interrupted) {  // Ctrl-C at the prompt drops the line being typed, and the unfinished input
      Interrupted = 0;
      std::fputc('\n', stdout);
      if (continuing && console_) console_->AbandonInput();
      prompt = "> ";
      text = readline(prompt);
    }
    if (!text) return false;
    line = text;
    if (!line.empty()) add_history(text);
    free(text);
    return true;
  }
#endif
  if (interactive_) {
    std::fputs(prompt, stdout);
    std::fflush(stdout);
  }
  if (!std::getline(std::cin, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void TerminalView::ReadUntilClosed() {
  if (!console_) return;
  TRunConsole& console = *console_;
  std::string line;
  while (console.engine() && !Closed() && ReadLine(line)) {
    if (line == "\\views") {
      PrintViews();
    } else if (line == "\\traceall") {
      console.TraceAllClauses();
    } else if (line == "\\trace") {
      console.TraceSucceeded();
    } else if (line == "\\notrace") {
      console.ResetDebug();
    } else {
      console.Type(line);
      console.Enter();
    }
    // A flag left over from the run would make ReadLine take the next Ctrl-D for a Ctrl-C and
    // prompt again instead of ending.
    Interrupted = 0;
  }
  // input that ends inside a clause is handed over, so that it is reported
  if (console.engine() && !Closed()) console.Enter(true);
  if (console.engine()) {
    if (interactive_) std::fputc('\n', stdout);
    // Closing may print the views, which are filled from the engine, so it has to come before the
    // stop.
    CloseConsole();
    console.StopQoProlog();
  }
}

void TerminalView::PrintViews() {
  if (!console_) return;
  // Without an engine the views are printed as the last fill left them.
  if (console_->engine()) console_->Views.Fill(*console_->engine());
  const PredicateViews& v = console_->Views;
  std::printf("Predicates:\n");
  for (const auto& node : v.Tree) {
    std::printf("  %s\n", node.text.c_str());
    for (const auto& child : node.children) std::printf("    %s\n", child.c_str());
  }
  std::printf("%-16s %-12s %s\n", "Predicate/Arity", "Serial Order", "Fact or Rule");
  for (const auto& row : v.Rows)
    std::printf("%-16s %-12s %s\n", row.predicate.c_str(), row.serial.c_str(), row.text.c_str());
  std::fflush(stdout);
}

}  // namespace quorvel
