#pragma once
#include <string>

#include "Host.h"

namespace quorvel {

// The terminal console's host: lines from standard input (with a prompt and line
// editing on a terminal), output to standard output, errors as lines on standard error.
class TerminalHost : public Host {
 public:
  explicit TerminalHost(bool interactive) : interactive_(interactive) {}

  bool NextInputLine(std::string& line) override;
  void WriteOutput(int lineEnds, const std::string& text) override;
  void ShowCompileError(const std::string& message) override;
  void ShowRunError(int code, const std::string& message) override;

  bool AtEnd() const { return atEnd_; }
  bool ErrorReported() const { return errorReported_; }

 private:
  bool ReadLine(const char* prompt, std::string& line);
  void ShowError(const std::string& message);

  bool interactive_;
  bool atEnd_ = false;         // standard input is used up
  bool errorReported_ = false;
  bool lineOpen_ = false;      // output written since the last line end
  bool midSentence_ = false;   // the last line typed did not end a sentence
};

}  // namespace quorvel
