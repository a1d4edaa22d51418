#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConvertXMLUnit.h"
#include "Host.h"
#include "Text.h"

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
  // Set where no query ever runs on this component's engine (a FastCGI parent, whose
  // requests each run in a copy of the process): loading a file that has not changed
  // since it was loaded keeps the clean image already there.
  bool KeepsCleanImage = false;
  int LoadCount = 0;  // files loaded (not kept) so far
  void RunQuery(const std::string& text);
  bool RunLoop();
  // Cuts query text into lines; false with the message in QueryError. With KeepTextBytes,
  // bytes above 126 stay (as the console reads them) instead of being dropped.
  bool SplitQuery(const std::string& text);
  bool KeepTextBytes = false;
  void FireErrorEvent();

  // Where programs may touch files (system/1, consult, the XML built-ins): plain names
  // inside this directory only. Empty: every such name is refused.
  void SetDataDir(const std::string& dir) { dataDir_ = dir; }
  const std::string& DataDir() const { return dataDir_; }
  // A run stops with QueryError = TimeLimitMessage once this many seconds have passed (0: no limit).
  void SetTimeLimit(double seconds) { timeLimit_ = seconds; }
  bool TimedOut() const { return timedOut_; }
  // A run stops with QueryError = AnswersTooLong once its answers and printout hold more bytes.
  void SetAnswerLimit(size_t bytes) { answerLimit_ = bytes; }
  // Bounds of dumpDepot2File: one file, and all files of the data directory together.
  void SetDumpLimits(size_t fileBytes, size_t directoryBytes) {
    dumpLimit_ = fileBytes;
    dataLimit_ = directoryBytes;
  }
  size_t DumpLimit() const { return dumpLimit_; }
  size_t DataLimit() const { return dataLimit_; }
  // The run ends quietly (no error) once this many solutions have been reported (0: no cap).
  void SetSolutionCap(int solutions) { solutionCap_ = solutions; }
  bool Capped() const { return capped_; }
  // Ends the running query with `message` as its error, reported as `kind`. Limit: a bound
  // of the service (answer bytes, dump sizes) was passed; its message reaches every client.
  enum class ErrorKind { None, Syntax, Run, TimeLimit, Limit, File };
  void StopWithError(ErrorKind kind, const std::string& message);
  ErrorKind LastErrorKind() const { return errorKind_; }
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
  // The bindings of the answer being handed to OnAnswersReady, one "Name = value" each.
  std::vector<std::string> ReportedLines;
  int AnswerCount = 0;

  // Output of the run not yet handed over with an answer (what an error leaves behind).
  std::string PendingPrintout() const { return AnswerPrintout + currentLine_; }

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
  struct FileStamp {
    int64_t modified = 0, size = -1, inode = 0;
    bool operator==(const FileStamp&) const = default;
  };
  static FileStamp StampOf(const std::string& path);
  void StopEngine();
  void Keep(size_t bytes);

  std::unique_ptr<TEngine> engine_;
  std::unique_ptr<TCoding> coding_;
  std::string currentLine_;
  std::string dataDir_;
  std::string loadedPath_;  // the clean image's file, when KeepsCleanImage
  FileStamp loadedStamp_;
  double timeLimit_ = 0;
  std::chrono::steady_clock::time_point deadline_{};
  bool timedOut_ = false;
  bool errorSeen_ = false;  // an error hook ran during this run
  ErrorKind errorKind_ = ErrorKind::None;
  size_t answerLimit_ = 10 << 20;
  size_t kept_ = 0;  // bytes of answers and printout that this run has produced
  size_t dumpLimit_ = 1 << 20;
  size_t dataLimit_ = 64 << 20;
  int solutionCap_ = 0;
  int solutions_ = 0;
  bool capped_ = false;
};

// A plain file name: not empty, no path separator, drive colon or NUL, not "." or "..".
bool IsPlainFileName(const std::string& name);

}  // namespace quorvel
