/*
 * Runs the console: it keeps the transcript in Display, hands typed lines or a project's files to
 * the engine and puts the output back into the transcript. Enter and BuildAndRun set an input mode
 * and call RunQoProlog; NextInputLine then supplies lines according to that mode. FInputStart is
 * the index of the marker above the current input, and shown_ counts the lines the view has been
 * told of. StartEngine creates engine_ and coding_ together, and ReleaseEngine drops both.
 */
#include "RunConsole.h"
#include "ProjectFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

namespace quorvel {

namespace {
// A display line of only these counts as blank.
constexpr std::string_view DisplayBlanks = " \t\r\n\v\f";

// Blanks and control characters off both ends.

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}
}  // namespace

TRunConsole::TRunConsole(TAskUser& ask, ConsoleView& view) : ask_(ask), view_(view) {}

TRunConsole::~TRunConsole() = default;

bool TRunConsole::StopFlags() const {
  return coding_ && coding_->StopFlags();
}

bool TRunConsole::IsMarker(const std::string& line) const {
  return SameIgnoringCase(line, PromptMarker) || SameIgnoringCase(line, TypeBelowMarker) ||
         SameIgnoringCase(line, LimitMarker);
}

namespace {
// A line as the trace writes a clause's start, which a later success numbers or a failure drops.
bool IsTraceStart(const std::string& text) {
  // Only the first 20 characters of the message are compared, so the rest of the line may differ
  // from clause to clause.
  static const std::string prefix = std::string(MessageText(Msg::TraceStart)).substr(0, 20);
  return text.compare(0, prefix.size(), prefix) == 0;
}
}  // namespace

void TRunConsole::Append(std::string text, DisplayLine::Origin origin) {
  // Recorded before the push, when the size is the index the line is about to get. Indexes of one
  // text therefore rise, which the binary searches and FindTraceLine rely on.
  if (IsTraceStart(text)) traceStarts_[text].push_back(static_cast<int>(Display.size()));
  Display.push_back({std::move(text), origin});
}

// Has to go with any shortening of Display, or traceStarts_ would point past its end. The indexes
// rise, so taking them off the back is enough.
void TRunConsole::ForgetTraceStartsFrom(int size) {
  for (auto& [text, lines] : traceStarts_)
    while (!lines.empty() && lines.back() >= size) lines.pop_back();
}

void TRunConsole::ShowAppended() {
  const int size = static_cast<int>(Display.size());
  if (size <= shown_) return;
  const int first = shown_;
  // Moved on before the view is called, so a call back into the console from there does not report
  // the same lines twice.
  shown_ = size;
  view_.LinesAppended(first, size - first);
}

void TRunConsole::ChangeLine(int at, std::string text) {
  // The old text gives up its index and the new text takes it in sorted place, so traceStarts_
  // stays true to Display.
  if (IsTraceStart(Display[at].text)) {
    auto& lines = traceStarts_[Display[at].text];
    auto known = std::lower_bound(lines.begin(), lines.end(), at);  // a numbered line is the last, mostly
    if (known != lines.end() && *known == at) lines.erase(known);
  }
  if (IsTraceStart(text)) {
    auto& lines = traceStarts_[text];
    lines.insert(std::lower_bound(lines.begin(), lines.end(), at), at);
  }
  Display[at].text = std::move(text);
  // A line the view has not been told of yet reaches it with its new text through ShowAppended.
  if (at < shown_) view_.LinesChanged(at, 1);
}

void TRunConsole::TruncateDisplay(int size) {
  if (size >= static_cast<int>(Display.size())) return;
  ForgetTraceStartsFrom(size);
  Display.resize(size);
  // With 10 lines of which 8 are shown, cutting to 9 concerns the view not at all, and cutting to
  // 6 removes 2 lines from it.
  if (size >= shown_) return;
  const int removed = shown_ - size;
  shown_ = size;
  view_.LinesRemoved(size, removed);
}

// Lines up to the first difference keep their origin; everything after it counts as typed, even
// where the old text comes back further down. The view is not notified, as the text is taken to be
// what it already shows.
void TRunConsole::TakeEditedLines(const std::vector<std::string>& lines) {
  size_t same = 0;
  while (same < lines.size() && same < Display.size() && Display[same].text == lines[same]) ++same;
  ForgetTraceStartsFrom(static_cast<int>(same));
  Display.resize(same);
  for (size_t i = same; i < lines.size(); ++i) Append(lines[i], DisplayLine::Typed);
  shown_ = static_cast<int>(Display.size());
}

// ---- output

void TRunConsole::WriteOutput(int lineEnds, const std::string& text) {
  // With 200 characters pending and 60 new ones, the 200 become a line of their own and the 60
  // wait for the next call.
  if (FPartialLine.size() + text.size() >= 256) {
    Append(FPartialLine, DisplayLine::Output);
    for (int i = 1; i < lineEnds; ++i) Append("", writing_);
    FPartialLine = text;
    ShowAppended();
    return;
  }
  // Asked before the text is joined on, since it depends on whether earlier output was still
  // waiting.
  bool completing = writing_ == DisplayLine::Console && !FPartialLine.empty();
  FPartialLine += text;
  // Without a line end the text waits for more, except at 255 characters, the most that can get
  // here.
  if (lineEnds <= 0 && FPartialLine.size() < 255) return;
  Append(FPartialLine, completing ? DisplayLine::Completed : writing_);
  FPartialLine.clear();
  for (int i = 1; i < lineEnds; ++i) Append(" ", writing_);
  if (static_cast<int>(Display.size()) > KeptLines) {
    view_.DisplayFull();
    ClearDisplay();
    Append(LimitMarker, DisplayLine::Marker);
    FInputStart = 0;
  }
  ShowAppended();
  if (!StopFlags()) PumpMessages();
}

// ---- states

void TRunConsole::TakeQueryTime() {
  LastQuerySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - queryStart_).count();
}

void TRunConsole::SetReady() {
  // After a run error the time was taken before the message box opened, so the wait for the user's
  // answer does not count.
  if (FState == Running && !timedAtError_) TakeQueryTime();
  timedAtError_ = false;
  FState = Ready;
  // A warning takes the place of the ready text once and is then forgotten.
  StatusText = warning_.empty() ? std::string(UiText(Ui::StatusReady)) : warning_;
  warning_.clear();
  view_.StateChanged();
}

void TRunConsole::SetLoading() {
  FState = Loading;
  StatusText = UiText(Ui::StatusLoading);
  view_.StateChanged();
}

void TRunConsole::SetRunning() {
  queryStart_ = std::chrono::steady_clock::now();
  FState = Running;
  StatusText = UiText(Ui::StatusRunning);
  view_.StateChanged();
}

void TRunConsole::ShowPrompt() {
  SetReady();
  Append(PromptMarker, DisplayLine::Marker);
  FPartialLine.clear();
  ShowAppended();
}

void TRunConsole::ResetInputArea() {
  ShowPrompt();
  // The prompt just added is the last line; input begins on the line below it.
  FInputStart = static_cast<int>(Display.size()) - 1;
}

// ---- input

bool TRunConsole::InputComplete() {
  const int last = static_cast<int>(Display.size()) - 1;
  int stop = -1;
  bool typed = false;
  // Looks upwards for the nearest marker and notes whether anything stands below it.
  for (int i = last; i >= 0; --i) {
    if (IsMarker(Display[i].text)) {
      stop = i;
      break;
    }
    if (!Display[i].text.empty()) typed = true;
  }
  // The nearest marker is not the one input started at, or none is left. A new marker is set and
  // the input is refused, so that lines of unclear standing are not run.
  if (stop != FInputStart) {
    Append(TypeBelowMarker, DisplayLine::Marker);
    FInputStart = static_cast<int>(Display.size()) - 1;
    ShowAppended();
    return false;
  }
  if (!typed) return false;
  // Goes up from the last line past blank and comment lines; the first other line alone decides.
  for (int i = last; i > FInputStart; --i) {
    std::string line = TrimControls(Display[i].text);
    if (line.empty() || line[0] == '%') continue;
    if (line.back() == '.') return true;
    // a full stop followed by blanks and a "%" comment
    for (size_t dot = line.find('.'); dot != std::string::npos; dot = line.find('.', dot + 1)) {
      // "go. % now" is complete, as the full stop is followed by a comment. "X = 3.14 % pi" is
      // not, as a digit follows its only full stop.
      size_t next = line.find_first_not_of(" \r\n", dot + 1);
      if (next != std::string::npos && line[next] == '%') return true;
    }
    return false;
  }
  return false;
}

void TRunConsole::Enter(bool unfinished) {
  if (FState != Ready || !engine_) return;
  // Unfinished input needs no closing full stop, only something other than blanks below the
  // marker.
  if (unfinished) {
    bool typed = false;
    for (size_t i = FInputStart + 1; i < Display.size(); ++i) typed = typed || !TrimControls(Display[i].text).empty();
    if (!typed) return;
  } else if (!InputComplete()) {
    return;
  }
  FNextInput = FInputStart + 1;
  FLastInput = static_cast<int>(Display.size()) - 1;
  AddedClause.clear();
  // One blank last line, such as the one Enter leaves, is not handed over.
  if (FLastInput > FInputStart && TrimControls(Display[FLastInput].text).empty()) --FLastInput;
  BeginInput(ConsoleLines);
  RunQoProlog();
}

void TRunConsole::AbandonInput() {
  // Stops at the first line that was not typed, so output below the marker stays, and the marker
  // itself is kept in any case.
  int size = static_cast<int>(Display.size());
  while (size > FInputStart + 1 && Display[size - 1].origin == DisplayLine::Typed) --size;
  TruncateDisplay(size);
}

bool TRunConsole::HandOver(const std::string& text, size_t keep, std::string& line) {
  // A line of 254 characters goes through whole and one of 255 is refused. The refusal ends the
  // input through ShowRunError, so the lines after it are not run either.
  if (text.size() >= 255 || text.find('\0') != std::string::npos) {
    // a NUL would end the text wherever it is written, so the line is refused as a file would be
    ShowRunError(0, UiText(text.size() >= 255 ? Ui::ConsoleLineTooLong : Ui::ConsoleLineHoldsNul));
    if (coding_) coding_->WriteOut(2, UiText(Ui::ErrorOccured));
    return false;
  }
  line = text.substr(0, keep);
  return true;
}

bool TRunConsole::NextInputLine(std::string& line) {
  if (InputMode() == ConsoleLines) {
    // The size is checked as well, because output can clear Display while the input is still being
    // read.
    if (FNextInput <= FLastInput && FNextInput < static_cast<int>(Display.size()))
      return HandOver(Display[FNextInput++].text, 254, line);
    EndInput();
    return false;
  }
  if (InputMode() == ProjectLines) return NextProjectLine(line);
  return false;
}

// ---- project builds

bool TRunConsole::NextProjectLine(std::string& line) {
  // FSourceLine 0 means that no file is in use. An empty file gives false straight away and leaves
  // it at 0, so the next call moves on to the next file.
  if (FSourceLine == 0 && !OpenNextProjectFile()) return false;
  if (FSourceLine < source_.size()) {
    // errorLine_ is the 0-based line handed over last, sentenceLine_ the first one of the current
    // sentence, or -1 before any is read.
    errorLine_ = static_cast<int>(FSourceLine);
    if (sentenceLine_ < 0) sentenceLine_ = errorLine_;
    line = source_[FSourceLine++];  // whole: the lexer reports a line too long, with its place
    return true;
  }
  FSourceLine = 0;  // used up: this sentence ends here and the next call opens the next file
  return false;
}

bool TRunConsole::OpenNextProjectFile() {
  // All files are used up: the input ends, the last file's open marks are checked and the prompt
  // comes back.
  if (FProjectIndex >= projectFiles_.size()) {
    EndInput();
    FBuilding = false;
    Append("", DisplayLine::Console);
    coding_->CheckOpenMarks(projectFiles_.empty() ? projectPath_ : projectFiles_.back());
    ShowPrompt();
    FInputStart = static_cast<int>(Display.size()) - 1;
    return false;
  }
  if (StopFlags()) {
    Append(UiText(Ui::ProjectBuildError, projectPath_), DisplayLine::Console);
    // Puts the index at the end, so the next call takes the closing branch above instead of
    // opening another file.
    FProjectIndex = projectFiles_.size();
    return false;
  }
  PumpMessages();
  if (FProjectIndex == 0) {
    if (!reloading_) ClearDisplay();
    Append(UiText(Ui::ProjectFileHeading), DisplayLine::Console);
    Append("  " + projectPath_, DisplayLine::Console);
    Append(UiText(Ui::ProjectSourcesHeading), DisplayLine::Console);
    coding_->ClearOpenMarks();
  }
  const std::string& path = projectFiles_[FProjectIndex];
  Append("  " + path, DisplayLine::Console);
  ShowAppended();
  source_.clear();
  // Text in an open editor wins over the file on disk, so changes not yet saved are built too.
  sourceInEditor_ = view_.ReadOpenEditor(path, source_);
  if (!sourceInEditor_) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      Problems.push_back({UiText(Ui::FileDoesNotExist, path), path, 0, 0});
      view_.ProblemsChanged();
      ask_.ShowInformation(UiText(Ui::FileDoesNotExist, path));
      FSourceLine = 0;
      // A missing file ends the build: the remaining files are skipped and the next call closes
      // the input.
      FProjectIndex = projectFiles_.size();
      return false;
    }
    source_ = ReadLines(path);
  }
  // A file's marks are checked when its successor opens; the last file's are left to the closing
  // branch.
  if (FProjectIndex > 0) coding_->CheckOpenMarks(projectFiles_[FProjectIndex - 1]);
  sourcePath_ = path;
  ++FProjectIndex;
  return true;
}

void TRunConsole::BuildAndRun(const std::string& projectPath, const std::vector<std::string>& files, bool keepDisplay) {
  projectPath_ = projectPath;
  projectFiles_ = files;
  BeginInput(ProjectLines);
  FSourceLine = 0;
  FProjectIndex = 0;
  reloading_ = keepDisplay;
  // Comes before the settings below, because it resets FBuilding and because sentenceCode_ must be
  // the code top of the new engine.
  StartEngine(!keepDisplay);
  FBuilding = true;
  callSites_.Clear();
  recordingCalls_ = true;
  sentenceLine_ = -1;
  sentenceCode_ = engine_->GetCodeTop();
  const TCoding::InputEnd result = RunQoProlog();
  recordingCalls_ = false;
  reloading_ = false;
  // Waits until the files are read, since a predicate may be defined in a later file than its
  // call. A halt may have released the engine by then.
  if (result != TCoding::InputEnd::Stopped && engine_) {
    auto undefined = callSites_.UndefinedCalls(*engine_);
    Problems.insert(Problems.end(), undefined.begin(), undefined.end());
  }
  view_.ProblemsChanged();
  if (result == TCoding::InputEnd::Stopped) view_.BuildFinished();
}

void TRunConsole::Reload() {
  if (!CanReload()) return;
  AddedClause.clear();
  Append("", DisplayLine::Console);
  // Copies are passed, because BuildAndRun assigns its arguments to these same members.
  BuildAndRun(std::string(projectPath_), std::vector<std::string>(projectFiles_), true);
  // A build that stopped at an error shows no prompt of its own; the console stays open for the next try.
  if (engine_ && (Display.empty() || Display.back().text != PromptMarker)) {
    FBuilding = false;
    EndPendingLine();
    ShowPrompt();
    FInputStart = static_cast<int>(Display.size()) - 1;
  }
}

void TRunConsole::RecordCallSites() {
  if (!engine_) return;
  const int32_t top = engine_->GetCodeTop();
  // The code since the last sentence comes from the lines sentenceLine_ to errorLine_. If no line
  // was read, sentenceLine_ is -1 and Record keeps no places.
  callSites_.Record(*engine_, sentenceCode_, top, sourcePath_, source_, sentenceLine_, errorLine_);
  sentenceCode_ = top;
  sentenceLine_ = -1;
}

void TRunConsole::AddProblem(const std::string& text, int column) {
  // errorLine_ counts from 0 and problems from 1.
  Problems.push_back({text, sourcePath_, errorLine_ + 1, column});
  view_.ProblemsChanged();
}

void TRunConsole::ShowErrorLine() {
  view_.ShowSourceLine(sourcePath_, source_, errorLine_, !sourceInEditor_);
}

// ---- running

void TRunConsole::StartQoProlog() {
  StartEngine(true);
  // An empty program: a build before it is nothing to reload.
  projectFiles_.clear();
  // The mode is set before the prompt appears, while the engine is fresh and holds no program.
  BeginInput(ConsoleLines);
  ResetInputArea();
}

void TRunConsole::StartEngine(bool clearDisplay) {
  errorLine_ = 0;
  FBuilding = false;
  // coding_ was built on the old engine, so it goes before that engine is replaced.
  coding_.reset();
  engine_ = std::make_unique<TEngine>(*this);
  coding_ = std::make_unique<TCoding>(*engine_);
  if (clearDisplay) ClearDisplay();
  FPartialLine.clear();
  Views.Clear();
  view_.ViewsChanged();
  Problems.clear();
  view_.ProblemsChanged();
}

void TRunConsole::EndPendingLine() {
  // A marker or a blank last line needs no finishing. Otherwise a blank is written as the
  // console's own text, which also completes any output still waiting in FPartialLine.
  if (!Display.empty() && !IsMarker(Display.back().text) && !Trim(Display.back().text, DisplayBlanks).empty()) {
    writing_ = DisplayLine::Console;
    WriteOutput(1, " ");
    writing_ = DisplayLine::Output;
  }
}

TCoding::InputEnd TRunConsole::RunQoProlog() {
  SetLoading();
  // Neither callback writes to the display during a build, whose prompt comes from
  // OpenNextProjectFile instead. Outside a build the second one sets a new prompt only if the last
  // line is not a marker already.
  TCoding::InputEnd result = coding_->RunSubmittedInput(
      [this] {
        if (recordingCalls_) RecordCallSites();
        if (!FBuilding) EndPendingLine();
      },
      [this] {
        if (!FBuilding && !Display.empty() && !IsMarker(Display.back().text)) {
          EndPendingLine();
          ShowPrompt();
          FInputStart = static_cast<int>(Display.size()) - 1;
        }
      });
  EndTracing();
  // StopQoProlog releases coding_ and engine_, so callers must check engine_ after this returns;
  // the result is kept in a local for them.
  if (coding_->HaltRequested) {
    view_.CloseConsole();
    StopQoProlog();
  } else {
    FillPredicateViews();
  }
  return result;
}

void TRunConsole::RequestStop() {
  if (engine_) engine_->RequestStop();
  EndInput();
}

void TRunConsole::CancelBuild() {
  RequestStop();
  PumpMessages();
}

// True only when something was under way and the user agreed; by then the stop has been requested
// and pending events have been handled.
bool TRunConsole::StopConfirmed(Ui question) {
  if (FState == Ready || !engine_) return false;
  if (!ask_.Confirm(UiText(question))) return false;
  RequestStop();
  PumpMessages();
  return true;
}

void TRunConsole::AbortKey() {
  // Abort resets the machine and keeps the console open, while ExitKey goes on to close it.
  if (StopConfirmed(Ui::ConfirmAbort)) engine_->ResetMachine();
}

void TRunConsole::ExitKey() {
  if (!StopConfirmed(Ui::ConfirmExit)) return;
  engine_->ResetAfterQuery();
  view_.CloseConsole();
  StopQoProlog();
}

void TRunConsole::StopQoProlog() {
  if (!engine_) return;
  RequestStop();
  PumpMessages();
  if (!Display.empty() && Display.back().text != PromptMarker) ShowPrompt();
  engine_->ResetAfterQuery();
  // The stop requested above is taken back before the closing banner is written.
  engine_->WithdrawStop();
  writing_ = DisplayLine::Console;
  coding_->WriteOut(1, "");
  coding_->WriteOut(2, UiText(Ui::ClosingBanner));
  writing_ = DisplayLine::Output;
  view_.Pause(2000);
  // Comes after the banner, which is written through coding_.
  ReleaseEngine();
  view_.BuildFinished();
  FInputStart = 0;
}

void TRunConsole::ReleaseEngine() {
  FState = Closed;
  LastQuerySeconds = -1;
  AddedClause.clear();
  EndInput();
  // Set before coding_ is dropped, so code that still looks at it on the way out sees the halt.
  if (coding_) coding_->HaltRequested = true;
  coding_.reset();
  engine_.reset();
  Views.Clear();
  view_.ViewsChanged();
  view_.StateChanged();
}

void TRunConsole::EraseDisplay() {
  ClearDisplay();
  ResetInputArea();
}

// Takes the last marker as the start of input again; if there is none, FInputStart stays as it
// was.
void TRunConsole::Resized() {
  if (FState != Ready) return;
  for (int i = static_cast<int>(Display.size()) - 1; i >= 0; --i)
    if (IsMarker(Display[i].text)) {
      FInputStart = i;
      return;
    }
}

void TRunConsole::Refresh() {
  if (engine_) FillPredicateViews();
  ResetInputArea();
}

// ---- errors

void TRunConsole::ShowCompileError(const std::string& message) {
  if (InputMode() == ProjectLines) {
    const int length = errorLine_ < static_cast<int>(source_.size()) ? static_cast<int>(source_[errorLine_].size()) : 0;
    // Keeps the column within the line: in a line of 20 characters position 0 becomes 1 and 50
    // becomes 20; an empty line gives 1.
    AddProblem(message, std::clamp(coding_->LinePos, 1, std::max(length, 1)));
    ShowErrorLine();
  }
  if (HaltRequested() || message.empty()) return;
  // Read before EndInput, as the lines below still need to know which mode the error arose in.
  const bool building = InputMode() == ProjectLines;
  EndInput();
  // The place is set only while the box is open, for whoever answers ShowError to read.
  if (building) ErrorFile = sourcePath_, ErrorLine = errorLine_ + 1;
  ask_.ShowError(message);
  if (building) ErrorFile.clear(), ErrorLine = 0;
}

void TRunConsole::ShowWarning(const std::string& message) {
  if (FBuilding) AddProblem(message, 0);
  // Kept until SetReady shows it as the status text.
  warning_ = message;
  view_.Warning(message);
}

void TRunConsole::ClauseTyped(const std::string& name, int arity, int number) {
  AddedClause = UiText(Ui::AddedClause, {std::to_string(number), name + "/" + std::to_string(arity)});
  view_.Note(MessageText(Msg::ClauseTypedNote, {std::to_string(number), name, std::to_string(arity)}));
}

void TRunConsole::ShowRunError(int code, const std::string& message) {
  (void)code;
  if (message.empty()) return;
  if (FBuilding) AddProblem(message, 0);
  if (HaltRequested()) {
    view_.CloseConsole();
    return;
  }
  // Ending the input keeps the lines after the failing one from being run.
  EndInput();
  if (FState == Running) {
    // Into the transcript as well, so that a saved result holds it.
    TakeQueryTime();
    timedAtError_ = true;
    // Output still waiting is written out first, so that the error stands below it in the
    // transcript.
    if (!FPartialLine.empty()) Append(std::exchange(FPartialLine, std::string()), DisplayLine::Output);
    Append(message, DisplayLine::Error);
    ShowAppended();
  }
  ask_.ShowError(message);
}

// ---- trace

void TRunConsole::TraceAllClauses() {
  FTraceAll = true;
  // The two trace modes exclude each other, and each starts counting from 0 again.
  FTraceSucceeded = false;
  FTraceCount = 0;
  view_.StateChanged();
}

void TRunConsole::TraceSucceeded() {
  FTraceAll = false;
  FTraceSucceeded = true;
  FTraceCount = 0;
  view_.StateChanged();
}

void TRunConsole::ResetDebug() {
  FTraceAll = FTraceSucceeded = false;
  view_.StateChanged();
}

void TRunConsole::EndTracing() {
  FTraceAll = FTraceSucceeded = false;
  FTraceCount = 0;
  view_.StateChanged();
}

// The last line of the current input's output that reads `text`, a clause's start line, found
// among the lines of that text (a deep trace holds many start lines of other clauses).
int TRunConsole::FindTraceLine(const std::string& text) const {
  auto known = traceStarts_.find(text);
  // The last index is the newest line of that text; if even that one lies above FInputStart, it
  // belongs to earlier input.
  if (known == traceStarts_.end() || known->second.empty() || known->second.back() < FInputStart) return -1;
  return known->second.back();
}

void TRunConsole::MarkTraceSuccess(const std::string& startLine) {
  int at = FindTraceLine(startLine);
  if (at < 0) return;
  // Raised first, so the first success after a reset gets number 1.
  ++FTraceCount;
  ChangeLine(at, MessageText(Msg::TraceNumber, FTraceCount) + Display[at].text);
  ShowAppended();
}

void TRunConsole::DropFailedTrace(const std::string& startLine) {
  int at = FindTraceLine(startLine);
  if (at < 0) return;
  // A blank line above the start goes too. The cut takes everything below it as well, including
  // trace lines of clauses tried within the failed one.
  if (at > 0 && Trim(Display[at - 1].text, DisplayBlanks).empty()) --at;
  TruncateDisplay(at);
  ShowAppended();
}

}  // namespace quorvel
