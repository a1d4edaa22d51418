#pragma once
#include <string>

namespace quorvel {

// Values of Host::InputMode(): the lines the front end reads next.
enum InputModes : int { NoInput = 0, ConsoleLines = 1, ProjectLines = 2 };

// The one interface through which the engine reaches whoever runs it: the run
// console of the desktop program, the terminal console, the web service or a test.
class Host {
 public:
  virtual ~Host() = default;

  // Next line for console input mode, without line end; false when there is none.
  virtual bool NextInputLine(std::string& line) = 0;
  // WriteOutput's `lineEnds` for text that ends no line but closes what was written so far: a host
  // that keeps an open line apart (the web service's answer printout) hands it on.
  static constexpr int EndPiece = -1;
  // Text followed by `lineEnds` line ends (0: the line stays open; EndPiece: see there).
  virtual void WriteOutput(int lineEnds, const std::string& text) = 0;
  // A front-end error (the desktop shows it in an error box).
  virtual void ShowCompileError(const std::string& message) = 0;
  // A machine error; `code` is passed along for the host's use.
  virtual void ShowRunError(int code, const std::string& message) = 0;

  virtual void SetRunning() {}
  virtual void SetReady() {}
  // Called now and then during long runs, so the host can handle a stop request.
  virtual void PumpMessages() {}

  // Trace display: mark a clause's start line as succeeded, or drop it and all after it.
  virtual void MarkTraceSuccess(const std::string& startLine) { (void)startLine; }
  virtual void DropFailedTrace(const std::string& startLine) { (void)startLine; }
  // The program was cleared: forget the predicate list and the trace tree.
  virtual void ClearProgramViews() {}

  // A file or directory name that a program gives (system/1, consult): the host may map
  // it to the path to use, or refuse it (false).
  virtual bool ConfinePath(std::string& path) { (void)path; return true; }

  // A line of the program's own input (read/1), without line end; false at the end of the input.
  virtual bool ReadProgramLine(std::string& line) {
    (void)line;
    return false;
  }
  // A warning: the program goes on as before (the terminal writes it on standard error).
  virtual void ShowWarning(const std::string& message) { (void)message; }
  // A clause typed at the console was stored as clause `number` of name/arity.
  virtual void ClauseTyped(const std::string& name, int arity, int number) {
    (void)name;
    (void)arity;
    (void)number;
  }

  // Answers handed over one by one instead of printed (ReportsAnswers set): after each
  // binding is written into the current output line, TakeAnswerLine; then AnswerReady
  // with 1 for a complete solution, 2 for no solution or one cut short.
  virtual void TakeAnswerLine() {}
  virtual void AnswerReady(int code) { (void)code; }

  // Which lines the front end reads: the host begins an input and ends it when its lines run out or it
  // shows an error; the engine holds it off while a query runs (input then comes from the program).
  InputModes InputMode() const { return inputMode_; }
  void BeginInput(InputModes mode) { inputMode_ = mode; }
  void EndInput() { inputMode_ = NoInput; }

  // State the host keeps and the engine reads and sets.
  bool FTraceAll = false;
  bool FTraceSucceeded = false;
  int FTraceCount = 0;
  bool HasTraceDisplay = true;  // false: the trace switches change nothing
  bool ReportsAnswers = false;
  // Where the front-end error being shown was found while consulting a file
  // (its name and 1-based line); empty and 0 for any other input.
  std::string ErrorFile;
  int ErrorLine = 0;
  int ErrorColumn = 0;  // 1-based, 0 when unknown

 private:
  InputModes inputMode_ = NoInput;
};

}  // namespace quorvel
