/*
 * Feeds the engine with lines from standard input and writes its output and errors to the standard
 * streams. The engine pulls lines through NextInputLine for as long as InputMode is ConsoleLines;
 * both the end of input and a reported error set it to NoInput, so reading stops until the mode is
 * set again.
 */
#include "TerminalHost.h"

#include <cstdio>
#include <iostream>

#ifdef QUORVEL_HAVE_EDITLINE
#include <editline/readline.h>
#endif

namespace quorvel {

namespace {
// True when the text, without a trailing "%" comment and blanks, ends with the end mark.
bool EndsSentence(const std::string& line) {
  std::string text = line;
  if (auto percent = text.find('%'); percent != std::string::npos) text.resize(percent);
  auto last = text.find_last_not_of(" \t\r\n");
  // "p(a). % note" is cut to "p(a). ", whose last non-blank is the dot, so it ends a sentence;
  // blanks or a comment alone do not.
  return last != std::string::npos && text[last] == '.';
}
}  // namespace

bool TerminalHost::ReadLine(const char* prompt, std::string& line) {
#ifdef QUORVEL_HAVE_EDITLINE
  if (interactive_) {
    char* text = readline(prompt);
    if (!text) return false;
    line = text;
    if (!line.empty()) add_history(text);
    // readline hands over memory that the caller must free; line holds its own copy by now.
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

bool TerminalHost::NextInputLine(std::string& line) {
  if (InputMode != ConsoleLines) return false;
  if (lineOpen_ && interactive_) {
    std::fputc('\n', stdout);
    lineOpen_ = false;
  }
  if (!ReadLine(midSentence_ ? "|    " : "?- ", line)) {
    InputMode = NoInput;
    atEnd_ = true;
    return false;
  }
  if (!line.empty()) midSentence_ = !EndsSentence(line);
  return true;
}

void TerminalHost::WriteOutput(int lineEnds, const std::string& text) {
  std::fputs(text.c_str(), stdout);
  for (int i = 0; i < lineEnds; ++i) std::fputc('\n', stdout);
  // Text without a line end opens the line, an empty write leaves it as it was, and a line end
  // closes it.
  lineOpen_ = lineEnds == 0 && !text.empty() ? true : lineEnds == 0 && lineOpen_;
  std::fflush(stdout);
}

void TerminalHost::ShowCompileError(const std::string& message) {
  ShowError(message);
}

void TerminalHost::ShowRunError(int, const std::string& message) {
  ShowError(message);
}

void TerminalHost::ShowError(const std::string& message) {
  if (message.empty()) return;
  InputMode = NoInput;
  errorReported_ = true;
  std::fflush(stdout);
  std::fprintf(stderr, "%s%s\n", interactive_ ? "*** " : "", message.c_str());
  std::fflush(stderr);
}

}  // namespace quorvel
