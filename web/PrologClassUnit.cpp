#include "PrologClassUnit.h"

#include <sys/stat.h>

#include <filesystem>

#include "ConvertXMLUnit.h"
#include "WebMessages.h"
#include "compiled/CompiledFile.h"
#include "frontend/Coding.h"
#include "machine/Engine.h"

namespace quorvel {

namespace {
bool IsLineBreak(char c) { return c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

bool IsPlainFileName(const std::string& name) {
  // The length 4 puts the NUL into the set; without it the string would end before that character.
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

TPcom::TPcom() {
  ReportsAnswers = true;
  HasTraceDisplay = false;
}

TPcom::~TPcom() {
  EndInput();
  if (engine_) engine_->HaltRequested = true;
  coding_.reset();
  engine_.reset();
}

void TPcom::Open() {
  FLoaded = false;
  if (!engine_) {
    engine_ = std::make_unique<TEngine>(*this);
    engine_->UseSmallPages();
    coding_ = std::make_unique<TCoding>(*engine_);
    RegisterWebBuiltins(*engine_);
  }
  ResetBuffers();
}

void TPcom::ResetBuffers() {
  QueryLines.clear();
  AnswerLines.clear();
  QueryError.clear();
  AnswerPrintout.clear();
  currentLine_.clear();
  AnswerCount = 0;
}

int TPcom::LoadProgram(const std::string& path) {
  std::error_code ec;
  if (!engine_ || !std::filesystem::is_regular_file(path, ec)) {
    EndInput();
    QueryError = WebText(WebMsg::CapFileMissing, {path});
    errorKind_ = ErrorKind::File;
    FireErrorEvent();
    return 0;
  }
  const FileStamp stamp = StampOf(path);
  if (KeepsCleanImage && loadedPath_ == path && loadedStamp_ == stamp) {
    FLoaded = true;
    return 1;
  }
  loadedPath_.clear();
  ++LoadCount;
  if (!LoadCompiledFile(*engine_, path)) {
    EndInput();
    QueryError = WebText(WebMsg::CapFileCorrupted, {path});
    errorKind_ = ErrorKind::File;
    FireErrorEvent();
    return 0;
  }
  if (KeepsCleanImage) {
    loadedPath_ = path;
    loadedStamp_ = stamp;
  }
  FLoaded = true;
  return 1;
}

TPcom::FileStamp TPcom::StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_ino)};
}

void TPcom::RunQuery(const std::string& text) {
  if (!FLoaded) {
    EndInput();
    QueryError = WebText(WebMsg::CapFileNotLoaded);
    errorKind_ = ErrorKind::File;
    FireErrorEvent();
    return;
  }
  QueryLines.clear();
  if (SplitQuery(text)) {
    BeginInput(ConsoleLines);
    RunLoop();
  } else {
    EndInput();
    errorKind_ = ErrorKind::Syntax;
    FireErrorEvent();
  }
}

bool TPcom::RunLoop() {
  TCoding& coding = *coding_;
  TEngine& engine = *engine_;
  coding.ClearStopFlags();
  AnswerLines.clear();
  QueryError.clear();
  AnswerPrintout.clear();
  currentLine_.clear();
  FLastError.clear();
  QueryLineIndex = 0;
  timedOut_ = false;
  errorSeen_ = false;
  errorKind_ = ErrorKind::None;
  kept_ = 0;
  solutions_ = 0;
  capped_ = false;
  deadline_ = std::chrono::steady_clock::now() +
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeLimit_));

  bool ok = true;
  while (!coding.HaltRequested && InputMode() == ConsoleLines) {
    AnswerCount = 0;
    coding.RunTopLevel(ConsoleInput);
    if (capped_) break;
    if (coding.Reporting || coding.ErrorShown || engine.Stopped() || errorSeen_) {
      FireErrorEvent();
      ok = false;
      break;
    }
    if (AnswerCount > 0 && OnOneAnswerReady) OnOneAnswerReady(this, AnswerCount);
  }
  coding.ResetClauseState();
  engine.ResetAfterQuery();
  EndInput();
  return ok;
}

void TPcom::FireErrorEvent() {
  FLastError = QueryError;
  if (OnAnswersReady) OnAnswersReady(this, 3, 0, std::string(), std::string());
}

bool TPcom::SplitQuery(const std::string& source) {
  const std::string text = TrimControls(source);
  const size_t n = text.size();
  std::string line;
  int count = 0, paren = 0, bracket = 0;
  bool sentenceEnded = false, commentClosed = true;
  auto endLine = [&] {
    QueryLines.push_back(line);
    line.clear();
    count = 0;
  };
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    const unsigned char u = static_cast<unsigned char>(c);
    if (IsLineBreak(c)) {
      while (i < n && IsLineBreak(text[i])) line += text[i++];
      --i;
      endLine();
    } else if (c == '"' || c == '\'') {
      sentenceEnded = false;
      line += c;
      ++count;
      for (++i; i < n; ++i) {
        line += text[i];
        if (text[i] != c) continue;
        if (i + 1 < n && text[i + 1] == c) {
          line += text[++i];
          continue;
        }
        break;
      }
    } else if (c == '%') {
      line += c;
      if (paren != 0 || bracket != 0) {
        sentenceEnded = false;
        ++count;
      } else {
        sentenceEnded = true;
        while (i + 1 < n && text[i + 1] != '\n' && text[i + 1] != '\r') line += text[++i];
      }
    } else if (c == '(' || c == ')' || c == '[' || c == ']') {
      line += c;
      sentenceEnded = false;
      ++count;
      (c == '(' || c == ')' ? paren : bracket) += (c == '(' || c == '[') ? 1 : -1;
    } else if (c == ',' || c == ';') {
      line += c;
      sentenceEnded = false;
      if (++count >= 200) endLine();
    } else if (c == '.') {
      line += c;
      ++count;
      if (i + 1 < n && text[i + 1] != ' ' && !IsLineBreak(text[i + 1])) {
        sentenceEnded = false;
        continue;
      }
      if (paren != 0) {
        QueryError = WebText(WebMsg::ParenthesisNotPaired);
        return false;
      }
      if (bracket != 0) {
        QueryError = WebText(WebMsg::BracketMarksNotPaired);
        return false;
      }
      while (i + 1 < n && (text[i + 1] == ' ' || text[i + 1] == '\t')) ++i;
      sentenceEnded = true;
      endLine();
    } else if (c == '/') {
      line += c;
      if (i + 1 < n && text[i + 1] == '*') {
        line += text[++i];
        commentClosed = false;
        size_t close = text.find("*/", i + 1);
        if (close == std::string::npos) {
          line += text.substr(i + 1);
          break;
        }
        line += text.substr(i + 1, close + 2 - (i + 1));
        i = close + 1;
        commentClosed = true;
        sentenceEnded = true;
        endLine();
      } else {
        ++count;
      }
    } else if ((u >= 32 && u <= 126) || (u > 126 && KeepTextBytes)) {
      line += c;
      sentenceEnded = false;
      ++count;
    }
  }
  if (!sentenceEnded) {
    QueryError = WebText(WebMsg::SentenceEndMissing);
    return false;
  }
  if (!commentClosed) {
    QueryError = WebText(WebMsg::CommentNotClosed);
    return false;
  }
  return true;
}

bool TPcom::CompileLines(std::vector<std::string> lines) {
  TCoding& coding = *coding_;
  TEngine& engine = *engine_;
  int savedCount = AnswerCount;  // facts make no answers: the query's serial numbers go on
  bool savedCompiling = engine.BuiltinCompiling;
  // top-level commands in the converted text are inert, as in clauses added by assert
  engine.BuiltinCompiling = true;
  // Queued lines get no line end of their own, so a long line split into pieces keeps
  // its quoted text whole; the lines carry the line ends of the converted text.
  engine.ReleaseLines();
  for (std::string& line : lines) engine.QueueLine(std::move(line));
  BeginInput(ProjectLines);
  bool ok = true;
  while (!coding.HaltRequested && InputMode() == ProjectLines && !engine.InputLines().empty()) {
    coding.RunTopLevel(QueueInput);
    if (coding.Reporting || coding.ErrorShown || engine.Stopped()) {
      ok = false;
      break;
    }
  }
  engine.ReleaseLines();
  engine.BuiltinCompiling = savedCompiling;
  EndInput();
  AnswerCount = savedCount;
  return ok;
}

bool TPcom::NextInputLine(std::string& line) {
  while (InputMode() == ConsoleLines && QueryLineIndex < QueryLines.size()) {
    line = QueryLines[QueryLineIndex++];
    if (!line.empty()) return true;
  }
  EndInput();
  line.clear();
  return false;
}

// The depot flag is read when the line is flushed, not when its text was written, so a line goes
// wholly to one place.
void TPcom::Flush(int lineEnds) {
  std::string& destination = DepotOn ? DepotText : AnswerPrintout;
  destination += currentLine_;
  currentLine_.clear();
  for (int i = 0; i < lineEnds; ++i) destination += "\r\n";
}

void TPcom::Keep(size_t bytes) {
  kept_ += bytes;
  if (kept_ > answerLimit_ && answerLimit_ > 0 && !errorSeen_)
    StopWithError(ErrorKind::Limit, WebText(WebMsg::AnswersTooLong, {std::to_string(answerLimit_)}));
}

void TPcom::WriteOutput(int lineEnds, const std::string& text) {
  currentLine_ += text;
  Keep(text.size() + (lineEnds > 0 ? 2 * static_cast<size_t>(lineEnds) : 0));
  if (lineEnds != 0) Flush(lineEnds);
}

void TPcom::ShowCompileError(const std::string& message) {
  EndInput();
  QueryError = message;
  if (!errorSeen_) errorKind_ = ErrorKind::Syntax;
  errorSeen_ = true;
}

void TPcom::ShowRunError(int, const std::string& message) {
  EndInput();
  QueryError = message;
  if (!errorSeen_) errorKind_ = ErrorKind::Run;
  errorSeen_ = true;
}

void TPcom::StopEngine() {
  EndInput();
  engine_->RequestStop(TEngine::StopScope::Input);
}

void TPcom::StopWithError(ErrorKind kind, const std::string& message) {
  if (errorSeen_) return;
  errorSeen_ = true;
  errorKind_ = kind;
  QueryError = message;
  StopEngine();
}

void TPcom::PumpMessages() {
  if (timeLimit_ <= 0 || timedOut_ || errorSeen_ || std::chrono::steady_clock::now() < deadline_) return;
  timedOut_ = true;
  StopWithError(ErrorKind::TimeLimit, WebText(WebMsg::QueryOutOfTime));
}

// The path is changed only on success: with data directory /d, facts.pl becomes /d/facts.pl, while
// sub/facts.pl is refused and left as it was.
bool TPcom::ConfinePath(std::string& path) {
  if (dataDir_.empty() || !IsPlainFileName(path)) return false;
  path = dataDir_ + "/" + path;
  return true;
}

void TPcom::TakeAnswerLine() {
  AnswerLines.push_back(currentLine_);
  currentLine_.clear();
}

void TPcom::AnswerReady(int code) {
  Flush(EndPiece);
  // an answer cut short by a stop is no answer: the run's error follows
  if (errorSeen_ || capped_) {
    AnswerLines.clear();
    return;
  }
  ++AnswerCount;
  Keep(64);  // what the owner keeps for an answer besides its text
  std::string result;
  for (const std::string& l : AnswerLines) result += l + "\r\n";
  std::string printout = std::move(AnswerPrintout);
  ReportedLines = std::move(AnswerLines);
  AnswerLines.clear();
  AnswerPrintout.clear();
  if (OnAnswersReady) OnAnswersReady(this, code, AnswerCount, result, printout);
  if (code == 1 && solutionCap_ > 0 && ++solutions_ >= solutionCap_ && !errorSeen_) {
    capped_ = true;
    StopEngine();
  }
}

}  // namespace quorvel
