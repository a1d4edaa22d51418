#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "AskUser.h"
#include "BuildProblems.h"
#include "Host.h"
#include "UiTexts.h"
#include "PredicateViews.h"
#include "frontend/Coding.h"

namespace quorvel {

// What the run console tells its window: which display lines were appended, changed
// or removed (first index and count, in the order they happened, so a view can apply
// them to its own copy), state changes, and the editors it reads and points into.
// Questions to the user go through TAskUser instead.
class ConsoleView {
 public:
  virtual ~ConsoleView() = default;
  virtual void LinesAppended(int first, int count) {
    (void)first;
    (void)count;
  }
  virtual void LinesChanged(int first, int count) {
    (void)first;
    (void)count;
  }
  virtual void LinesRemoved(int first, int count) {
    (void)first;
    (void)count;
  }
  virtual void PumpEvents() {}
  virtual void Pause(int milliseconds) { (void)milliseconds; }
  virtual void StateChanged() {}    // status line and enabled menus
  virtual void ViewsChanged() {}    // the predicate views were refilled or emptied
  virtual void CloseConsole() {}    // the console window goes away
  virtual void BuildFinished() {}   // the main window enables Build and Run again
  virtual void ProblemsChanged() {} // the build's problem list was refilled
  virtual void DisplayFull() {}     // the display is about to be cleared at its limit
  virtual void Warning(const std::string& message) { (void)message; }  // the program goes on
  virtual void Note(const std::string& message) { (void)message; }     // a remark on typed input
  virtual bool ReadProgramLine(std::string& line) { (void)line; return false; }  // read/1's input
  // The text of an editor window holding `path` (compared without letter case), if one is open.
  virtual bool ReadOpenEditor(const std::string& path, std::vector<std::string>& lines) {
    (void)path;
    (void)lines;
    return false;
  }
  // Select a whole line of the editor holding `path`, or open a new editor with `lines` and select it there.
  virtual void ShowSourceLine(const std::string& path, const std::vector<std::string>& lines, int line,
                              bool openNew) {
    (void)path;
    (void)lines;
    (void)line;
    (void)openNew;
  }
};

// One line of the display and where it came from.
struct DisplayLine {
  // Completed: engine output whose pending partial line the console ended with one blank.
  // Error: a run-time error's message, also shown in its box.
  enum Origin : uint8_t { Typed, Output, Console, Marker, Completed, Error };
  std::string text;
  Origin origin = Output;
};

// The run console: owns the engine, feeds it typed lines or a project's files,
// collects its output into the display and keeps the state, the trace and the
// predicate views. Toolkit-free.
class TRunConsole : public Host {
 public:
  enum State { Closed = 0, Ready = 1, Loading = 2, Running = 3 };
  inline static const char* const PromptMarker = UiText(Ui::PromptMarker);
  inline static const char* const TypeBelowMarker = UiText(Ui::TypeBelowMarker);
  inline static const char* const LimitMarker = UiText(Ui::LimitMarker);
  static constexpr int DisplayLimit = 100000;
  // A view that writes every line elsewhere (the terminal) may keep more lines than a window.
  int KeptLines = DisplayLimit;

  TRunConsole(TAskUser& ask, ConsoleView& view);
  ~TRunConsole() override;

  // Lifecycle.
  void StartQoProlog();  // a fresh engine, ready for typing
  TCoding::InputEnd RunQoProlog();
  // `keepDisplay`: the build's lines go below the display instead of in place of it (Reload).
  void BuildAndRun(const std::string& projectPath, const std::vector<std::string>& files, bool keepDisplay = false);
  // Builds the last build's files again into a fresh program, as reconsult replaces one, below the
  // display instead of in place of it; open editors' texts are read as a build reads them.
  void Reload();
  bool CanReload() const { return FState == Ready && engine_ && !projectFiles_.empty(); }
  const std::vector<std::string>& BuiltFiles() const { return projectFiles_; }
  void StopQoProlog();           // closing the console
  void ReleaseEngine();

  // Typing: lines go below the input marker; Enter submits them when complete.
  void Type(const std::string& line) { Append(line, DisplayLine::Typed); }
  // The display as the user edited it in the window: lines from the first that differs on become typed
  // lines. The window already shows them, so no notification follows.
  void TakeEditedLines(const std::vector<std::string>& lines);
  bool InputComplete();
  // Enter; `unfinished` also submits input that ends inside a sentence (the typing has ended).
  void Enter(bool unfinished = false);
  // Drops the lines typed since the input marker (Ctrl-C at a continuation prompt).
  void AbandonInput();
  void RequestStop();
  void CancelBuild();  // the main window's Cancel: the build stops at once, unasked
  void AbortKey();  // F4
  void ExitKey();   // F6
  void EraseDisplay();
  void Refresh();
  // The window was resized: when Ready, the input area opens at the nearest marker line from the bottom.
  void Resized();

  // Trace menu.
  void TraceAllClauses();
  void TraceSucceeded();
  void ResetDebug();
  bool TraceAllEnabled() const { return !FTraceAll && !FTraceSucceeded; }
  bool NoTraceEnabled() const { return FTraceAll || FTraceSucceeded; }

  // Host.
  bool NextInputLine(std::string& line) override;
  void WriteOutput(int lineEnds, const std::string& text) override;
  void ShowCompileError(const std::string& message) override;
  void ShowRunError(int code, const std::string& message) override;
  void ShowWarning(const std::string& message) override;
  bool ReadProgramLine(std::string& line) override { return view_.ReadProgramLine(line); }
  void ClauseTyped(const std::string& name, int arity, int number) override;
  void SetRunning() override;
  void SetReady() override;
  void PumpMessages() override { view_.PumpEvents(); }
  void MarkTraceSuccess(const std::string& startLine) override;
  void DropFailedTrace(const std::string& startLine) override;
  void ClearProgramViews() override {
    Views.Clear();
    view_.ViewsChanged();
  }

  void SetLoading();
  void ShowPrompt();
  void ResetInputArea();

  // State.
  std::vector<DisplayLine> Display;
  std::string FPartialLine;
  int FInputStart = 0;
  int FNextInput = 0;
  int FLastInput = -1;
  int FState = Closed;
  bool FBuilding = false;
  std::string StatusText;
  // How long the last query ran, in seconds; negative before the first.
  double LastQuerySeconds = -1;
  // What the last submission's clauses added, as "Added clause 5 of ancestor/2"; empty when it added none.
  std::string AddedClause;
  PredicateViews Views;
  // What the last build found: its error, a missing file, predicates called but defined nowhere.
  std::vector<BuildProblem> Problems;
  // The views are refilled after every run; a host that shows them only on request may turn this off.
  bool FillViewsAfterRun = true;

  TEngine* engine() { return engine_.get(); }
  TCoding* coding() { return coding_.get(); }
  bool HaltRequested() const { return coding_ && coding_->HaltRequested; }

 private:
  void Append(std::string text, DisplayLine::Origin origin);
  // Tells the view about the lines appended since it last heard.
  void ShowAppended();
  void ChangeLine(int at, std::string text);
  void ClearDisplay() { TruncateDisplay(0); }
  void TruncateDisplay(int size);
  void ForgetTraceStartsFrom(int size);
  std::unordered_map<std::string, std::vector<int>> traceStarts_;  // lines that begin a clause's trace, by text, in order
  bool StopFlags() const;
  // Stops a running console once the user confirms `question`.
  bool StopConfirmed(Ui question);
  // Ends a pending partial output line with one blank.
  void EndPendingLine();
  bool IsMarker(const std::string& line) const;
  bool NextProjectLine(std::string& line);
  bool OpenNextProjectFile();
  void ShowErrorLine();
  void EndTracing();
  void FillPredicateViews() {
    if (!FillViewsAfterRun) return;
    Views.Fill(*engine_);
    view_.ViewsChanged();
  }
  int FindTraceLine(const std::string& text) const;
  bool HandOver(const std::string& text, size_t keep, std::string& line);

  TAskUser& ask_;
  ConsoleView& view_;
  int shown_ = 0;  // display lines the view knows of
  DisplayLine::Origin writing_ = DisplayLine::Output;  // origin of lines WriteOutput appends
  std::unique_ptr<TEngine> engine_;
  std::unique_ptr<TCoding> coding_;

  // Project build.
  std::string projectPath_;
  std::vector<std::string> projectFiles_;
  size_t FProjectIndex = 0;
  size_t FSourceLine = 0;
  std::vector<std::string> source_;  // lines of the current project file
  std::string sourcePath_;
  bool sourceInEditor_ = false;
  int errorLine_ = 0;
  // Where the build's calls are: the current sentence's first line and first code address.
  CallSites callSites_;
  bool recordingCalls_ = false;
  int sentenceLine_ = -1;
  int32_t sentenceCode_ = 0;
  void RecordCallSites();
  // A fresh engine pair, as every start and build makes one.
  void StartEngine(bool clearDisplay);
  bool reloading_ = false;
  // A run-time error's box stays open while the query's time is taken: the time stops at the error.
  bool timedAtError_ = false;
  void TakeQueryTime();
  void AddProblem(const std::string& text, int column);
  std::chrono::steady_clock::time_point queryStart_;
  std::string warning_;  // the run's last warning, shown on the status line when it ends
};

}  // namespace quorvel
