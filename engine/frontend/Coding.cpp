/*
 * Turns lines of Prolog text into compiled clauses and executed queries, one sentence per call of
 * RunTopLevel. Tokens are gathered across lines, cut at separators outside brackets and passed
 * segment by segment to the clause compiler. A complete sentence is then linked as a clause or run
 * as a query, while a broken one is rolled back to ClauseMark and the tables of the clause record.
 * StartSentence has to run first, because it reserves the cells that finishing and linking
 * overwrite later. Consulting a file repeats this loop over the file's text and saves the reading
 * state of the outer file, so consults can nest.
 */
#include "Coding.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <utility>

namespace quorvel {

namespace {
// Input echoed in a message: line ends dropped, control characters and bytes that
// are not UTF-8 shown escaped, so they cannot act on the user's terminal.
std::string EscapedEcho(const std::string& text) {
  std::string out;
  auto hex = [&](unsigned char c) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 15];
  };
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n' || c == '\b') continue;
    if (c == '\t') {
      out += "\\t";
    } else if (c < 32 || c == 127) {
      hex(c);
    } else if (c < 128) {
      out += static_cast<char>(c);
    } else {
      // a well-formed sequence of 2 to 4 bytes, not a C1 control (U+0080..U+009F), is kept
      size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
      // The length test comes first, so the byte after C2 is read only when it exists. C3 A9 is
      // copied as it is, while C2 85 fails here and is echoed as \xC2\x85, one byte per pass.
      bool ok = length > 0 && i + length <= text.size() && !(c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
      for (size_t k = 1; ok && k < length; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      if (ok) {
        out.append(text, i, length);
        // The loop's own increment steps over the last byte of the sequence.
        i += length - 1;
      } else {
        hex(c);
      }
    }
  }
  return out;
}

// After a segment that ends in one of these kinds the compile step in RunTopLevel also calls
// ControlStep; a segment ended by another separator needs no such step.
bool IsControlSeparator(uint16_t kind) {
  return kind == TK_ARROW || kind == TK_END || kind == TK_NECK || kind == TK_SEMICOLON;
}
}  // namespace

TCoding::TCoding(TEngine& engine) : TLexical(engine) {
  // Lets the engine have a queued clause compiled, even while a query is running. The call goes
  // through RunTopLevel again and overwrites the sentence state, so callers must not count on
  // those fields afterwards. It returns true when no error flag is left standing.
  Engine.CompileQueuedClause = [this] {
    // the library is written in the dialect, whatever the mode of what calls it
    const bool standard = std::exchange(StandardMode, StandardMode && !Engine.LibraryCompiling);
    RunTopLevel(QueueInput);
    StandardMode = standard;
    return !(ErrorShown || Reporting);
  };
  LinePos = 0;
  ErrorText.clear();
  HaltRequested = false;
  ResetClauseState();
}

// The callback captures this object, so it must not outlive it.
TCoding::~TCoding() { Engine.CompileQueuedClause = nullptr; }

void TCoding::ResetClauseState() {
  Reporting = false;
  ErrorShown = false;
  DistinctCount = 0;
  VarCount = 0;
  HasNeck = false;
  IsQuery = false;
  for (auto& t : Segment) t = Token{};
}

// The text is kept in OutText even during a silent run, when the host gets nothing.
void TCoding::WriteOut(int lineEnds, const std::string& text) {
  OutText = text;
  if (Engine.SilentRun) return;
  Engine.host().WriteOutput(lineEnds, text);
}

// Shows ErrorText once per sentence: ErrorShown stays set, so follow-up errors return at once
// until the flag is cleared. The sentence's code is removed here, before the host is told.
void TCoding::ReportError() {
  if (ErrorShown) return;
  // The store may already have been cut below the mark, and then there is nothing to remove.
  if (ClauseMark <= Engine.GetCodeTop()) Engine.TruncateCode(ClauseMark);
  ErrorShown = true;
  Reporting = true;
  std::string message = ErrorText;
  // The echo stops before the character at which reading stood: with LinePos 5 the first four
  // characters of the line are shown.
  if (static_cast<int>(Line.size()) > LinePos)
    message += " in " + EscapedEcho(Line.substr(0, LinePos > 1 ? LinePos - 1 : 0));
  Host& host = Engine.host();
  host.ErrorFile = fileInput_ ? fileName_ : std::string();
  host.ErrorLine = fileInput_ ? (markLine_ > 0 ? markLine_ : fileLine_) : 0;
  // a lexical error is where the analyser stopped; a later one at the token it is about
  if (markLine_ == 0 && LinePos >= 1 && LinePos < static_cast<int>(Line.size())) {
    host.ErrorColumn = LinePos;
  } else if (markLine_ == 0 && ErrorPlace.line > 0) {
    host.ErrorLine = ErrorPlace.line;
    host.ErrorColumn = ErrorPlace.column;
  }
  if (!fileInput_) host.ErrorLine = host.ErrorColumn = 0;
  host.ShowCompileError(message);
  // The place belongs to this message alone; left set, it would be attached to the next one.
  host.ErrorFile.clear();
  host.ErrorLine = host.ErrorColumn = 0;
  Reporting = false;
}

bool TCoding::FailAt(const Token& place, Msg message) {
  ErrorPlace = place;
  return Fail(message);
}

bool TCoding::Fail(Msg message) {
  ErrorText = MessageText(message);
  ReportError();
  return false;
}

// The code is both the index and the number in the message, so it must lie between 1 and 8: code 6
// takes Texts[5], which is RangeCheck6.
bool TCoding::RangeError(int code) {
  static constexpr Msg Texts[] = {Msg::RangeCheck1, Msg::RangeCheck2, Msg::RangeCheck3,
                                  Msg::RangeCheck4, Msg::RangeCheck5, Msg::RangeCheck6,
                                  Msg::RangeCheck7, Msg::RangeCheck8};
  ErrorText = MessageText(Texts[code - 1], code);
  ReportError();
  return false;
}

// The limit itself is already too much: with low 0 and limit 255, a counter of 254 passes and 255
// is reported. A counter below low is raised to low in the caller's variable.
bool TCoding::CheckLimit(int low, int& counter, int code, int limit) {
  if (counter <= low) {
    counter = low;
    return true;
  }
  if (counter < limit) return true;
  return RangeError(code);
}

// ---- reading lines

bool TCoding::ReadLine(int mode) {
  Line.clear();
  // Queued input must not consume what is left of a console or file line, since a queued clause
  // can be compiled while that line is still half read.
  if (!RestOfLine.empty() && mode != QueueInput) {  // the sentences after an end mark on the line read
    Line = std::exchange(RestOfLine, std::string());
    return true;
  }
  switch (mode) {
    case ConsoleInput:
      if (Engine.host().NextInputLine(Line)) Line += "\r\n";
      LineNumber = 0;
      break;
    case FileInput:
      if (!fileInput_) break;
      // Lines that begin with % are passed over but still counted, so fileLine_ stays true to the
      // file. An empty source line becomes a bare line end, which keeps it distinct from the empty
      // Line that means the input has run out.
      for (std::string text; std::getline(*fileInput_, text);) {
        ++fileLine_;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (!text.empty() && text[0] == '%' && !InSingleQuote && !InDoubleQuote) continue;
        Line = text + "\r\n";
        LineNumber = fileLine_;
        break;
      }
      break;
    case QueueInput:
      Line = Engine.TakeInputLine();
      LineNumber = queuedLine_;
      break;
  }
  return !Line.empty();
}

// ---- the top-level loop

void TCoding::StartSentence() {
  ErrorShown = Reporting = false;
  OrCount = 0;
  IfThenSeen = ElseSeen = false;
  PendingJumps.clear();
  SavedVars = 0;
  NeckCell = ElseJump = BranchCell = 0;
  DistinctCount = 0;
  VarCount = 0;
  IsQuery = HasNeck = false;
  Engine.CompilingClause = false;
  AnonCounter = 0;
  FirstSegment = true;
  TokenCount = 0;
  NegationPending = AfterNeck = GoalKnown = HeadWithoutArguments = false;
  ClauseSymbol = 0;
  NewClauseRecord = 0;
  ErrorPlace = Token{};
  // Index 0 is cleared too, and the bounds start at MaxVariables, so the first sentence clears the
  // whole arrays.
  for (int r = 0; r <= registersUsed_; ++r) {
    RegisterNames[r].clear();
    RegisterVars[r] = 0;
  }
  std::fill_n(VarRegister.begin(), variablesUsed_ + 1, 0);
  std::fill_n(KnownFlag.begin(), variablesUsed_ + 1, false);
  registersUsed_ = variablesUsed_ = 0;

  // Both marks are taken before any cell is reserved, so that rolling back also removes the three
  // cells below.
  ClauseMark = Engine.GetCodeTop();
  sentenceMarks_ = Engine.Marks();
  // With no room for the sentence's first cells the code store's message waits for a
  // sentence that needs them: a command such as "clear" still runs, and input that
  // turns out to be empty says nothing.
  CodeFull = Engine.GetCodeTop() + 3 >= Engine.Limits.code;
  if (CodeFull) {
    ChoiceCell = FrameCell = GuardCell = 0;
    return;
  }
  // Three cells open each sentence. ChoiceCell falls through to the next cell until LinkClause
  // makes it a try, retry or trust; FrameCell is filled by FinishSentence, once the number of
  // variables is known; GuardCell also falls through for now. LinkClause relies on ChoiceCell
  // lying directly before FrameCell.
  ChoiceCell = Engine.NextCodeAddress();
  Engine.StoreInstruction(ChoiceCell, MakeInstruction(OP_jump, ChoiceCell + 1));
  FrameCell = Engine.NextCodeAddress();
  GuardCell = Engine.NextCodeAddress();
  Engine.StoreInstruction(GuardCell, MakeInstruction(OP_jump, GuardCell + 1));
}

// Tokens move from Tokens to carried when no separator has closed them yet, from there to the
// front of gathered for the next line, and then to CompileSegment. Leaving the main loop by break
// gives the sentence up; a return means that it was finished or was handled elsewhere.
void TCoding::RunTopLevel(int mode) {
  StartSentence();
  mode_ = mode;
  if (mode == QueueInput) Engine.SplitLongLines();

  std::vector<Token> gathered{Token{}};  // slot 0 unused, as in every token row
  std::vector<Token> carried;
  std::vector<int> separators;
  bool lastLine = false;
  bool begun = false;  // a line with tokens has been read
  int parenDepth = 0, bracketDepth = 0;
  std::vector<Token> declaration;  // slot 0 unused while read

  auto gather = [&](int from, int to) {
    for (int i = from; i <= to; ++i) {
      gathered.push_back(Tokens[i]);
      int count = static_cast<int>(gathered.size()) - 1;
      if (!CheckLimit(0, count, 6, GatherSlots - 1)) return false;
    }
    return true;
  };
  auto carry = [&](int from) {
    for (int i = from; i <= TokenCount; ++i) {
      carried.push_back(Tokens[i]);
      int count = static_cast<int>(carried.size());
      if (!CheckLimit(0, count, 8, 255)) return false;
    }
    return true;
  };
  // The last gathered token is the separator that closed the segment, and it decides whether a
  // control step follows. Only slot 0 survives for the next segment. After a failure ErrorPlace is
  // kept.
  auto compile = [&]() {
    uint16_t kind = gathered.back().kind;
    bool ok = CompileSegment(false, gathered, static_cast<int>(gathered.size()) - 1) &&
              (!IsControlSeparator(kind) || ControlStep(kind));
    gathered.resize(1);
    if (ok) ErrorPlace = Token{};
    return ok;
  };

  for (;;) {
    // The line with the end mark has been through the whole loop body by now, so its last segment
    // is compiled before the sentence is finished.
    if (lastLine) {
      FinishSentence();
      return;
    }
    if (StopFlags()) break;

    int total = static_cast<int>(gathered.size()) - 1 + static_cast<int>(carried.size());
    if (!CheckLimit(0, total, 6, GatherSlots - 1)) break;
    // In "p :- q(X," followed by "Y)." the comma lies inside brackets, so the tokens of "q(X,"
    // wait in carried and go in front of those of the second line, making one goal of both.
    gathered.insert(gathered.end(), carried.begin(), carried.end());
    carried.clear();

    if (mode != FileInput || (fileInput_ && *fileInput_)) ReadLine(mode);
    else Line.clear();
    SourceText += Line + "\r\n";
    const bool inComment = InComment, inQuote = InSingleQuote || InDoubleQuote;
    // Only noted here; CheckOpenMarks reports the unfinished clause once the whole input has been
    // read.
    if (Line.empty() && begun && mode != QueueInput) sentenceOpen_ = true;
    if (!Tokenize()) {
      // The token row is incomplete after a lexical error, so the raw text has to tell whether the
      // sentence ends on this line. If it does, SkipToEndMark must not run, or it would swallow
      // the next sentence.
      lastLine = EndsWithEndMark(Line);
      break;
    }
    if (mode == FileInput) {  // where each mark still open at the end of the file was opened
      if (!inComment && InComment) commentLine_ = fileLine_;
      if (!inQuote && (InSingleQuote || InDoubleQuote)) quoteLine_ = fileLine_;
      if (!begun && TokenCount > 0) sentenceLine_ = fileLine_;
    }

    if (TokenCount >= 1 && TopLevelCommand()) return;
    // The unused first slot makes the row non-empty, and that marks a declaration as being read on
    // the following lines too.
    if (!begun && TokenCount >= 1 && StartsDeclaration()) declaration.assign(1, Token{});
    if (!declaration.empty()) {  // a directive the front end takes itself, read to its end mark
      declaration.insert(declaration.end(), Tokens.begin() + 1, Tokens.begin() + TokenCount + 1);
      begun = begun || TokenCount > 0;
      if (TokenCount == 0 || Tokens[TokenCount].kind != TK_END) continue;
      declaration.erase(declaration.begin());
      // The cells reserved by StartSentence are given back before the directive is carried out.
      AbandonSentence();
      SourceText.clear();
      RunDeclaration(declaration);
      return;
    }
    // Before the first token an empty line just ends this call, and the consult loop starts a new
    // one. Inside a clause it is an error in the native dialect, but is passed over in standard
    // mode.
    if (TokenCount == 0 && mode == FileInput) {
      if (!begun) break;
      // a line inside a block comment or a quoted text is not an empty line
      if (inComment || InComment || inQuote || InSingleQuote || InDoubleQuote || StandardMode) continue;
      Fail(Msg::BlankLineInClause);
      break;
    }
    if (TokenCount > 0) begun = true;
    if (begun && CodeFull) {
      Engine.NextCodeAddress();  // reports the full store
      break;
    }
    if (!Tokens[TokenCount].text.empty() && Tokens[TokenCount].text[0] == '.') lastLine = true;

    // Only separators at depth zero split the sentence. The depths persist from line to line, so a
    // closing bracket without a partner is known at once, while an unclosed one can be judged only
    // at the end mark.
    separators.clear();
    bool failed = false;
    for (int i = 1; i <= TokenCount && !failed; ++i) {
      switch (Tokens[i].kind) {
        case TK_OPEN: ++parenDepth; break;
        case TK_CLOSE:
          if (--parenDepth < 0) failed = !FailAt(Tokens[i], Msg::OpenParenMismatch);
          break;
        case TK_OPEN_LIST: ++bracketDepth; break;
        case TK_CLOSE_LIST:
          if (--bracketDepth < 0) failed = !FailAt(Tokens[i], Msg::OpenBracketMismatch);
          break;
        default:
          if (parenDepth == 0 && bracketDepth == 0 && IsSeparator(Tokens[i].kind)) {
            separators.push_back(i);
            if (separators.size() > 125) failed = !FailAt(Tokens[i], Msg::TooManyClauses);
          }
      }
    }
    if (failed) break;
    if (lastLine && bracketDepth > 0) {
      FailAt(Tokens[TokenCount], Msg::CloseBracketMismatch);
      break;
    }
    if (lastLine && parenDepth > 0) {
      FailAt(Tokens[TokenCount], Msg::CloseParenMismatch);
      break;
    }

    if (separators.empty()) {
      int count = TokenCount;
      if (!CheckLimit(0, count, 8, 255) || !carry(1)) break;
      continue;
    }
    // The first segment may begin with tokens from earlier lines. Those after it lie wholly on
    // this line, and what follows the last separator waits for the next.
    if (!gather(1, separators[0]) || !compile()) break;
    for (size_t k = 1; k < separators.size() && !failed; ++k)
      failed = !gather(separators[k - 1] + 1, separators[k]) || !compile();
    if (failed || !carry(separators.back() + 1)) break;
  }
  // the rest of a broken clause is dropped unread, so that its lines give no errors of their own
  if (mode == FileInput && ErrorShown && begun && !lastLine) SkipToEndMark();
  AbandonSentence();
}

// The rest of a broken clause is read up to its end mark and dropped.
// Whether a line's text ends with a sentence's end mark (its lexer error stopped the line early).
bool TCoding::EndsWithEndMark(const std::string& line) {
  size_t end = line.find_last_not_of(" \t\r\n");
  return end != std::string::npos && line[end] == '.';
}

// ErrorShown is still set while this runs, so ReportError returns at once for anything it is asked
// to report about the dropped lines.
void TCoding::SkipToEndMark() {
  while (fileInput_ && *fileInput_ && ReadLine(FileInput)) {
    Tokenize();
    if (TokenCount > 0 && Tokens[TokenCount].kind == TK_END) break;
  }
  SourceText.clear();
}

// A sentence that ends unfinished leaves no code and no clause record behind.
void TCoding::AbandonSentence() {
  // The head creates its clause record before the body is compiled, so a failure in the body has
  // to remove it again. Zeroing the field keeps a second call from dropping it twice.
  if (NewClauseRecord) Engine.DropUnlinkedClause(ClauseSymbol, NewClauseRecord);
  NewClauseRecord = 0;
  if (ClauseMark <= Engine.GetCodeTop()) Engine.TruncateCode(ClauseMark);
  if (Listener) Listener->SentenceEnd(*this, false);
}

// Returns true when the line was taken as a command, and RunTopLevel then returns without
// finishing a sentence. During built-in compilation these words are accepted but do not halt,
// clear or load anything.
bool TCoding::TopLevelCommand() {
  const std::string& word = Tokens[1].text;
  if (word == "halt" || word == "exit") {
    AbandonSentence();
    if (!Engine.BuiltinCompiling) HaltRequested = true;
    return true;
  }
  // clear(a). and clear :- ... are clauses: only the sentence "clear." clears
  if (word == "clear" && TokenCount == 2 && Tokens[2].kind == TK_END) {
    if (Engine.BuiltinCompiling || CompileOnly) return true;
    AbandonSentence();
    loaded_.clear();
    Engine.ResetAfterQuery();
    Engine.ClearCode(0);
    ClauseMark = 0;
    ClearTokens();
    WriteOut(1, MessageText(Msg::InitializationDone));
    WriteOut(1, MessageText(Msg::Yes));
    SourceText.clear();
    Engine.host().ClearProgramViews();
    return true;
  }
  if (word == "consult" || word == "reconsult") {
    if (!Engine.BuiltinCompiling) {
      // The open sentence must be closed first, because every sentence of the file starts by
      // overwriting the same fields.
      AbandonSentence();
      if (!CompileOnly) ConsultCommand();
    }
    return true;
  }
  return false;
}

void TCoding::ConsultCommand() {
  if (TokenCount < 3 || (Tokens[3].kind != TK_DQUOTE && Tokens[3].kind != TK_SQUOTE)) {
    Engine.ResetAfterQuery();
    WriteOut(1, MessageText(Msg::ArgumentNotQuote));
    WriteOut(1, MessageText(Msg::No));
    SourceText.clear();
    return;
  }
  // A quoted token's text is the number of its entry, not the characters. These are fetched one by
  // one, counted from 1, and at most 255 are taken.
  int quoted = std::atoi(Tokens[3].text.c_str());
  std::string name;
  int length = std::min(Engine.QuotedLength(quoted), 255);
  for (int i = 1; i <= length; ++i) name += Engine.QuotedChar(quoted, i);
  // Consulting resets the machine, while reconsulting also empties the code store and forgets the
  // loaded files before the new one is read. ClauseMark has to go to zero together with the store.
  if (Tokens[1].text == "consult") {
    Engine.ResetMachine();
  } else {
    Engine.ResetAfterQuery();
    Engine.ClearCode(0);
    loaded_.clear();
    ClauseMark = 0;
    Engine.host().ClearProgramViews();
  }
  SourceText.clear();
  ConsultFile(name);
}

void TCoding::ConsultFile(std::string fileName) {
  fileName = Trim(fileName);
  ClearTokens();
  std::error_code ec;
  auto refuse = [&](Msg message) {
    ErrorText = MessageText(message, fileName);
    ReportError();
    WriteOut(1, MessageText(Msg::No));
  };
  // ConfinePath works on a copy, so messages keep the name as it was given.
  std::string name = fileName;
  bool confined = Engine.host().ConfinePath(name);
  std::filesystem::path path = Engine.ResolvePath(name);  // system/1 may have changed directory
  if (fileName.empty() || fileName.find_first_of("*?") != std::string::npos || !confined || !std::filesystem::exists(path, ec))
    return refuse(Msg::FileNotFound);
  if (std::filesystem::is_directory(path, ec)) return refuse(Msg::FileIsDirectory);
  if (!std::filesystem::is_regular_file(path, ec)) return refuse(Msg::FileNotRegular);
  // a file that consults itself, directly or through others, would nest without end
  std::filesystem::path identity = std::filesystem::weakly_canonical(path, ec);
  if (ec) identity = path;
  if (std::find(consulting_.begin(), consulting_.end(), identity) != consulting_.end())
    return refuse(Msg::ConsultCycle);
  // With 64 files already open the next one is refused.
  if (consulting_.size() >= MaxConsultDepth) {
    ErrorText = MessageText(Msg::ConsultTooDeep, {fileName, std::to_string(MaxConsultDepth)});
    ReportError();
    WriteOut(1, MessageText(Msg::No));
    return;
  }

  // Binary mode leaves carriage returns in the text; ReadLine removes the one at the end of each
  // line.
  std::ifstream file(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.is_open() || file.bad()) {
    ErrorText = MessageText(Msg::FileNotAccessible);
    ReportError();
    WriteOut(1, MessageText(Msg::No));
    ResetClauseState();
    Engine.ResetAfterQuery();
    return;
  }
  if (text.find('\0') != std::string::npos) return refuse(Msg::FileNotText);
  // As a % line it is skipped by ReadLine and still counted, so later line numbers hold.
  if (text.compare(0, 2, "#!") == 0) text[0] = '%';  // a script's first line
  loaded_.insert(identity.string());
  // The entry stays until ConsultText returns, so the file's initialization goals also run with it
  // listed and cannot consult it again.
  consulting_.push_back(identity);
  ConsultText(fileName, std::move(text));
  consulting_.pop_back();
}

// Runs the sentences of a text as those of a file, then its initialization goals. The outer
// stream, name, line, dialect and goal list are put back before returning; fileInput_ points to a
// local stream here and must not keep that address.
void TCoding::ConsultText(const std::string& fileName, std::string text) {
  WriteOut(1, MessageText(Msg::LoadingFile) + fileName);
  ClearOpenMarks();
  sentenceOpen_ = false;

  std::istringstream lines(std::move(text));
  // a consult inside a consulted file
  std::istream* outer = fileInput_;
  std::string outerName = std::move(fileName_);
  int outerLine = fileLine_;
  const bool outerMode = StandardMode;
  StandardMode = Dialect == DialectRule::Standard ||
                 (Dialect == DialectRule::ByExtension && IsStandardFile(fileName));
  auto outerGoals = std::move(initialization_);
  initialization_.clear();
  fileInput_ = &lines;
  fileName_ = fileName;
  fileLine_ = 0;
  // An error in one sentence does not end the loop, since the next StartSentence clears the flags.
  // Only the end of the text, a halt or a stopped engine does.
  while (lines && lines.peek() != std::istringstream::traits_type::eof() && !HaltRequested &&
         !Engine.Stopped())
    RunTopLevel(FileInput);
  // Must come before the outer file is restored, so that the report names this file.
  CheckOpenMarks(fileName);
  fileInput_ = outer;
  fileName_ = std::move(outerName);
  fileLine_ = outerLine;
  // The goals are taken out and the outer list put back before any of them runs, so a goal that
  // consults another file cannot disturb the list being walked. The file's dialect still applies
  // to them.
  auto goals = std::exchange(initialization_, std::move(outerGoals));
  for (const auto& [goal, thenHalt] : goals)
    if (!HaltRequested) RunGoal(goal, thenHalt);
  StandardMode = outerMode;
  RestOfLine.clear();
  WriteOut(1, MessageText(StopFlags() ? Msg::No : Msg::Yes));
}

// The comparison is case-sensitive: a.pl is standard, a.PL is not.
bool TCoding::IsStandardFile(const std::string& fileName) {
  const std::string extension = std::filesystem::path(fileName).extension().string();
  return extension == ".pl" || extension == ".pro" || extension == ".prolog";
}

// Each mark is closed whether or not it gets a message. Since ReportError shows only the first
// error, an open comment hides the report of the unfinished clause it swallowed. markLine_ sends
// the report to the line where the mark was opened.
void TCoding::CheckOpenMarks(const std::string& sourceName) {
  auto check = [&](bool& open, Msg message, int line) {
    if (open) {
      ErrorText = sourceName + MessageText(message);
      markLine_ = line;
      ReportError();
      markLine_ = 0;
    }
    open = false;
  };
  check(InComment, Msg::CommentNotClosed, commentLine_);
  check(InSingleQuote, Msg::SingleQuoteNotClosed, quoteLine_);
  check(InDoubleQuote, Msg::DoubleQuoteNotClosed, quoteLine_);
  check(sentenceOpen_, Msg::ClauseNotFinished, sentenceLine_);
}

void TCoding::ClearOpenMarks() {
  InComment = InSingleQuote = InDoubleQuote = false;
  QuoteText.clear();
}

void TCoding::ClearStopFlags() {
  Reporting = ErrorShown = sentenceOpen_ = false;
  Engine.ClearStopped();
  ClearOpenMarks();
  SourceText.clear();
}

bool TCoding::StopFlags() const { return Reporting || ErrorShown || Engine.Stopped(); }

TCoding::InputEnd TCoding::RunSubmittedInput(const std::function<void()>& afterSentence,
                               const std::function<void()>& beforeClosing) {
  ClearStopFlags();
  InputEnd result = InputEnd::Finished;
  Host& host = Engine.host();
  try {
    // The host's input mode is asked again before each sentence, so the loop also ends when the
    // host leaves line input.
    while (!HaltRequested && (host.InputMode() == ConsoleLines || host.InputMode() == ProjectLines)) {
      RunTopLevel(ConsoleInput);
      if (afterSentence) afterSentence();
      if (StopFlags()) {
        result = InputEnd::Stopped;
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    // memory ran out somewhere below (a huge answer, a table's growth): the run ends, the console lives on
    AbandonSentence();
    Engine.AbandonRun();
    Engine.ReportRunError(0, Msg::OutOfMemory);
    result = InputEnd::Stopped;
  }
  if (beforeClosing) beforeClosing();
  CheckOpenMarks(MessageText(Msg::TypedInputName));
  ResetClauseState();
  Engine.ResetAfterQuery();
  return result;
}

// ---- finishing a sentence

void TCoding::FinishSentence() {
  // A query has no caller to return to; RunQuery ends its code with an answer instruction instead.
  if (!IsQuery) Engine.EmitInstruction(MakeInstruction(OP_deallocate_return));
  // The frame size is known only now, after the last segment, so the cell reserved at the start is
  // filled in late.
  Engine.StoreInstruction(FrameCell, MakeInstruction(OP_allocate, 0, static_cast<uint16_t>(VarCount)));
  if (!IsQuery && !Trim(SourceText).empty()) StoreSentenceText();
  SourceText.clear();
  if (IsQuery && CompileOnly) {
    Engine.TruncateCode(ClauseMark);
    Engine.SilentRun = false;
  } else if (IsQuery) {
    RunQuery();
  } else if (ClauseSymbol) {
    LinkClause();
    if (mode_ == ConsoleInput && !Engine.BuiltinCompiling && Engine.host().InputMode() == ConsoleLines) {
      const Term& head = Engine.ReadTerm(ClauseSymbol);
      Engine.host().ClauseTyped(head.name, head.arity, Engine.CountClauses(ClauseSymbol));
    }
  }
  // The record now belongs to the program, and a later AbandonSentence must not drop it.
  NewClauseRecord = 0;
  ClauseMark = Engine.GetCodeTop();  // nothing left to roll back
  if (Listener) Listener->SentenceEnd(*this, true);
}

void TCoding::StoreSentenceText() {
  std::string text;
  for (const std::string& line : LayoutClauseText(SourceText)) {
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '%') continue;
    text += trimmed + "\r\n";
  }
  // The new clause is the last of its predicate, so the clause count is also its position.
  int32_t last = Engine.NthClause(ClauseSymbol, Engine.CountClauses(ClauseSymbol));
  Engine.SetClauseText(last, text);
}

// Joins the new clause to its predicate's chain of alternatives; the count already includes it. A
// single clause is entered at FrameCell and makes no choice point. With three clauses the
// ChoiceCells hold try, retry and trust, where try and retry name the next clause's ChoiceCell.
void TCoding::LinkClause() {
  int32_t first = ClauseSymbol;
  int32_t n = Engine.CountClauses(first);
  if (n == 1) {
    Engine.SetClauseCode(first, FrameCell);
    return;
  }
  if (n == 2) {
    // The first clause was entered at its FrameCell until now, so the cell before it is its
    // ChoiceCell. It becomes the try, and the entry moves back by one.
    int32_t start = Engine.ReadTerm(first).code;
    Engine.StoreInstruction(start - 1, MakeInstruction(OP_try, ChoiceCell));
    Engine.SetClauseCode(first, start - 1);
  } else {
    int32_t previous = Engine.NthClause(first, n - 1);
    // The previous clause held the trust as the last alternative; now that one follows it, it
    // becomes a retry.
    Engine.StoreInstruction(Engine.ReadTerm(previous).code, MakeInstruction(OP_retry, ChoiceCell));
  }
  Engine.SetClauseCode(Engine.NthClause(first, n), ChoiceCell);
  Engine.StoreInstruction(ChoiceCell, MakeInstruction(OP_trust));
}

void TCoding::RunQuery() {
  Engine.BeginQuery();
  Engine.CompactTerms = StandardMode;
  // Execution starts at the frame, since a query has no alternatives of its own and its ChoiceCell
  // is not needed.
  Engine.SetQueryStart(FrameCell);
  Engine.ClearQueryVariables();
  for (int i = 1; i <= VarCount; ++i)
    Engine.AddQueryVariable(i, RegisterNames[i], DistinctVars[i].text);
  // The end is recorded before the answer instruction is added, so that instruction lies beyond
  // it.
  Engine.SetQueryEnd(Engine.GetCodeTop());
  Engine.EmitInstruction(MakeInstruction(OP_answer));
  Engine.EmitInstruction(Instruction{});
  // clauses the query asserts are sentences of their own: they move both marks
  const int32_t mark = ClauseMark;
  const TableMarks marks = sentenceMarks_;
  Engine.Run();
  // What the query alone made (texts, numbers, atoms, functors) is given back, so a
  // long session does not fill the tables; nothing is given back once it kept code.
  if (!Engine.BuiltinCompiling && Engine.GetCodeTop() == mark && !InSingleQuote && !InDoubleQuote)
    Engine.GiveBackEntries(marks);
  if (Engine.HaltRequested && !Engine.BuiltinCompiling) HaltRequested = true;
}

// ---- clause text layout

std::vector<std::string> TCoding::LayoutClauseText(const std::string& source) {
  // Scans the text once and cuts it after commas and semicolons outside brackets and after the end
  // mark: "p :- q(X,Y), r." gives "p :- q(X,Y)," and " r.". Quoted text is copied without being
  // searched for separators.
  std::vector<std::string> lines;
  std::string text = source + "\r\n";
  std::string line;
  int paren = 0, bracket = 0;
  const size_t n = text.size();
  auto at = [&](size_t i) { return i < n ? text[i] : '\0'; };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto emit = [&]() {
    lines.push_back(line);
    line.clear();
  };
  for (size_t i = 0; i < n;) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      while (i < n && (text[i] == '\r' || text[i] == '\n')) line += text[i++];
      emit();
    } else if (c == '"' || c == '\'') {
      line += text[i++];
      while (i < n) {
        if (text[i] == c) {
          // A doubled quote stands for one character inside the text, so 'it''s' stays a single
          // quoted item.
          if (at(i + 1) == c) {
            line += c;
            line += c;
            i += 2;
            continue;
          }
          line += text[i++];
          break;
        }
        if (text[i] != '\r' && text[i] != '\n') line += text[i];
        ++i;
      }
    } else if (c == '%' && paren == 0 && bracket == 0) {
      for (++i; i < n && text[i] >= 32 && text[i] <= 126;) ++i;
    } else if (c == '/' && at(i + 1) == '*') {
      size_t close = text.find("*/", i + 2);
      i = close == std::string::npos ? n : close + 2;
      line.clear();
    } else if (c == ',' || c == ';') {
      line += text[i++];
      // Inside brackets a line is cut only at the first comma or semicolon that brings it to 256
      // characters or more.
      if ((paren == 0 && bracket == 0) || line.size() >= 256) emit();
    } else if (c == '=' && at(i + 1) == '.' && at(i + 2) == '.' && at(i + 3) != '.') {
      // Taken as a whole, or its dots would be read as end marks.
      line += "=..";
      i += 3;
    } else if (c == '.') {
      // A dot between two digits belongs to a number: 3.14 goes on, while the dot in "X = 3." ends
      // the clause.
      if (i > 0 && isDigit(text[i - 1]) && isDigit(at(i + 1))) {
        line += text[i++];
      } else if (paren > 0 || bracket > 0) {
        return lines;  // a stray end mark inside brackets: stop laying out
      } else {
        line += text[i++];
        while (i < n && text[i] == ' ') line += text[i++];
        emit();
      }
    } else {
      if (c == '(') ++paren;
      if (c == ')') --paren;
      if (c == '[') ++bracket;
      if (c == ']') --bracket;
      if (c >= 32 && c <= 126) line += c;
      ++i;
    }
  }
  if (!line.empty()) emit();
  return lines;
}

}  // namespace quorvel
