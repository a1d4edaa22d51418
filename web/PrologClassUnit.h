#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConvertXMLUnit.h"
#include "Host.h"

namespace quorvel {

class TEngine;
class TCoding;

// Sender, y1n2e3 (1 solution, 2 no solution, 3 error), serialOrder, ResultString, printoutStr.
using TMyNotifyEvent = std::function<void(void*, int, int, const std::string&, const std::string&)>;
// Sender, AnswerTotal.
using TOneAnswerNotifyEvent = std::function<void(void*, int)>;

// The query component of the web service: owns the engine, loads a compiled program,
// runs query text through the top-level loop and hands each answer to its owner.
class TPcom : public Host {
 public:
  TPcom();
  ~TPcom() override;

  TMyNotifyEvent OnAnswersReady;
  TOneAnswerNotifyEvent OnOneAnswerReady;

  void Open();
  void ResetBuffers();
  int LoadProgram(const std::string& path);
  void RunQuery(const std::string& text);
  bool RunLoop();
  // Cuts query text into lines; false with the message in QueryError.
  bool SplitQuery(const std::string& text);
  void FireErrorEvent();

  // Where programs may touch files (system/1, consult, the XML built-ins): plain names
  // inside this directory only. Empty: every such name is refused.
  void SetDataDir(const std::string& dir) { dataDir_ = dir; }
  const std::string& DataDir() const { return dataDir_; }
  // A run stops with QueryError = TimeLimitMessage once this many seconds have passed (0: no limit).
  void SetTimeLimit(double seconds) { timeLimit_ = seconds; }
  bool TimedOut() const { return timedOut_; }
  // Compiles converted XML lines into the running program; false after a compile error.
  bool CompileLines(std::vector<std::string> lines);

  // The depot: while it is on, complete output lines go to its text instead of the printout.
  std::string DepotText;
  bool DepotOn = false;
  std::string DepotKey;
  // Identifiers of the XML converter (tests seed them).
  TNodeIds NodeIds;

  bool FLoaded = false;
  std::string FLastError;

  std::vector<std::string> QueryLines;
  size_t QueryLineIndex = 0;
  std::string QueryError;
  std::string AnswerPrintout;
  std::vector<std::string> AnswerLines;
  int AnswerCount = 0;

  TEngine* Engine() { return engine_.get(); }
  TCoding* Coding() { return coding_.get(); }

  // Host hooks.
  bool NextInputLine(std::string& line) override;
  void WriteOutput(int lineEnds, const std::string& text) override;
  void ShowCompileError(const std::string& message) override;
  void ShowRunError(int code, const std::string& message) override;
  void PumpMessages() override;
  bool ConfinePath(std::string& path) override;
  void TakeAnswerLine() override;
  void AnswerReady(int code) override;

 private:
  void Flush(int lineEnds);

  std::unique_ptr<TEngine> engine_;
  std::unique_ptr<TCoding> coding_;
  std::string currentLine_;
  std::string dataDir_;
  double timeLimit_ = 0;
  std::chrono::steady_clock::time_point deadline_{};
  bool timedOut_ = false;
  bool errorSeen_ = false;  // an error hook ran during this run
};

// Trims blanks and control characters at both ends.
std::string TrimControls(const std::string& text);
// A plain file name: not empty, no path separator, drive colon or NUL, not "." or "..".
bool IsPlainFileName(const std::string& name);

}  // namespace quorvel
