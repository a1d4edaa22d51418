#pragma once
#include <deque>
#include <string>
#include <vector>

#include "Host.h"
#include "frontend/Coding.h"

namespace quorvel::testing {

// A host that feeds scripted lines and records everything the engine says.
class TestHost : public Host {
 public:
  std::deque<std::string> input;
  std::string output;                 // text written, line ends as "\n"
  std::vector<std::string> compileErrors;
  std::vector<std::string> runErrors;

  bool NextInputLine(std::string& line) override {
    if (input.empty()) {
      InputMode = NoInput;
      return false;
    }
    line = input.front();
    input.pop_front();
    return true;
  }
  void WriteOutput(int lineEnds, const std::string& text) override {
    output += text;
    output.append(static_cast<size_t>(lineEnds > 0 ? lineEnds : 0), '\n');
  }
  void ShowCompileError(const std::string& message) override {
    compileErrors.push_back(message);
    InputMode = NoInput;
  }
  void ShowRunError(int, const std::string& message) override {
    runErrors.push_back(message);
    InputMode = NoInput;
  }
};

// An engine and front end on a test host, driven like the console.
struct Session {
  TestHost host;
  TEngine engine{host};
  TCoding coding{engine};

  // Submit lines as typed input and run them to the end, as the console does.
  void Type(const std::vector<std::string>& lines) {
    for (const auto& l : lines) host.input.push_back(l);
    host.InputMode = ConsoleLines;
    coding.RunSubmittedInput();
  }
  void Type(std::initializer_list<std::string> lines) { Type(std::vector<std::string>(lines)); }
  void Type(const std::string& line) { Type(std::vector<std::string>{line}); }

  std::string LastError() const {
    return host.compileErrors.empty() ? std::string() : host.compileErrors.back();
  }
};

}  // namespace quorvel::testing
