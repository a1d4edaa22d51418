#pragma once
#include <gtest/gtest.h>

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
  std::vector<std::string> errorPlaces;  // "file:line" of each compile error, ":0" for typed input
  std::vector<std::string> runErrors;
  std::vector<int> errorColumns;
  std::vector<std::string> warnings;
  std::vector<std::string> typedClauses;  // "name/arity #number"

  bool NextInputLine(std::string& line) override {
    if (input.empty()) {
      EndInput();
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
    errorPlaces.push_back(ErrorFile + ":" + std::to_string(ErrorLine));
    errorColumns.push_back(ErrorColumn);
    EndInput();
  }
  void ShowRunError(int, const std::string& message) override {
    runErrors.push_back(message);
    EndInput();
  }
  void ShowWarning(const std::string& message) override { warnings.push_back(message); }
  void ClauseTyped(const std::string& name, int arity, int number) override {
    typedClauses.push_back(name + "/" + std::to_string(arity) + " #" + std::to_string(number));
  }
};

// An engine and front end on a test host, driven like the console.
template <class HostType>
struct BasicSession {
  HostType host;
  TEngine engine{host};
  TCoding coding{engine};

  // Submit lines as typed input and run them to the end, as the console does.
  void Type(const std::vector<std::string>& lines) {
    for (const auto& l : lines) host.input.push_back(l);
    host.BeginInput(ConsoleLines);
    coding.RunSubmittedInput();
  }
  void Type(std::initializer_list<std::string> lines) { Type(std::vector<std::string>(lines)); }
  void Type(const std::string& line) { Type(std::vector<std::string>{line}); }

  std::string LastError() const {
    return host.compileErrors.empty() ? std::string() : host.compileErrors.back();
  }
};

using Session = BasicSession<TestHost>;

// The output of one query, blank lines dropped and the rest joined with " | ".
inline std::string Answers(Session& s, const std::string& query) {
  s.host.output.clear();
  s.Type(query);
  std::string joined;
  size_t from = 0;
  for (size_t end; (end = s.host.output.find('\n', from)) != std::string::npos || from < s.host.output.size(); from = end + 1) {
    if (end == std::string::npos) end = s.host.output.size();
    if (end == from) continue;
    if (!joined.empty()) joined += " | ";
    joined += s.host.output.substr(from, end - from);
  }
  return joined;
}

// A fresh session whose helpers build terms on the heap; each gives a cell or an address.
struct HeapFixture : ::testing::Test {
  Session s;
  TEngine& e = s.engine;

  int32_t Put(Cell c) {
    e.PushHeap(c);
    return e.H;
  }
  int32_t Var() { return Put(Cell{REF, e.H + 1}); }
  Cell Ref(int32_t address) { return Cell{REF, address}; }
  Cell Atom(const char* name) { return Cell{ATOM, e.InternAtom(name)}; }
  Cell Num(const char* text) { return Cell{NUM, e.InternNumber(text)}; }
  Cell Nil() { return Cell{NIL, Put(Cell{NIL, e.H + 1})}; }
  Cell Str(const char* name, const std::vector<Cell>& args) {
    int n = static_cast<int>(args.size());
    int32_t f = Put(Cell{e.RegisterSymbol(name, n), n});
    for (Cell a : args) Put(a);
    return Cell{STR, f};
  }
  Cell List(const std::vector<Cell>& items, Cell tail) {
    int32_t first = e.H + 1;
    for (size_t i = 0; i < items.size(); ++i) {
      Put(items[i]);
      Put(i + 1 < items.size() ? Cell{LIST, e.H + 2} : tail);
    }
    return Cell{LIST, first};
  }
  // The cells of a SEQ or TUP and its END; gives the address of the first cell.
  int32_t Cells(const std::vector<Cell>& items) {
    int32_t first = e.H + 1;
    for (Cell c : items) Put(c);
    Put(Cell{END, static_cast<int32_t>(items.size())});
    return first;
  }
  Cell Elements(int32_t tag, const std::vector<Cell>& items) { return Cell{tag, Cells(items)}; }
  Cell Text(int32_t tag, const std::string& text) {
    int32_t n = e.NewQuotedString();
    e.AppendQuotedText(n, text);
    return Cell{tag, n};
  }
};

}  // namespace quorvel::testing
