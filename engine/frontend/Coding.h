#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Lexical.h"
#include "Text.h"

namespace quorvel {

// Where RunTopLevel reads its lines.
enum InputSource : int { ConsoleInput = 1, FileInput = 2, QueueInput = 3 };

constexpr int SegmentSlots = 513;     // segment tokens 0..512
constexpr int MaxSegment = 512;
constexpr int GatherSlots = 4097;     // tokens gathered for one segment, 0..4096
constexpr int MaxVariables = 255;
constexpr int MaxGroups = 255;        // top groups, and nested groups, per segment

// A goal or head argument as the code generator sees it.
struct TermNode {
  enum Kind : uint8_t { Var, Atom, Number, DString, SString, Struct, List, Tuple, Seq };
  Kind kind = Atom;
  int32_t value = 0;              // variable number, atom, number entry, string or functor symbol
  int open = 0, close = 0;        // a bracketed compound's group positions
  int depth = 0;                  // brackets open at `open`, itself included (the goal's own is 1)
  std::vector<TermNode> elements;  // arguments, list elements or sequence elements
  std::vector<TermNode> tail;     // a list's explicit tail (at most one)
  int reg = 0;                    // the register holding the compound once built or bound
  bool done = false;              // built (goal) or matched (head)
  bool IsCompound() const { return kind >= Struct; }
};

struct Group {
  int open = 0;   // position of "(" or "["
  int close = 0;  // position of the matching ")" or "]"
};

class TCoding;

// Told what the front end reads, when one is set (the source analysis); consulting sets none.
class TSourceListener {
 public:
  virtual ~TSourceListener() = default;
  // A head or goal named by an atom, checked and about to be compiled: its tokens are the
  // coding's Segment[1..SegmentLength]; `arity` is the goal's own.
  virtual void Goal(const TCoding& coding, int arity, bool head) = 0;
  // The sentence was finished (a clause linked, or a query or directive read), or given up.
  virtual void SentenceEnd(const TCoding& coding, bool finished) = 0;
};


// The front end: lexer, top-level loop, structure checks and clause compiler.
class TCoding : public TLexical {
 public:
  explicit TCoding(TEngine& engine);
  ~TCoding() override;

  // Read and finish one sentence (clause, query or directive) from `mode`.
  void RunTopLevel(int mode);
  void ConsultFile(std::string fileName);
  // Consult `text` as the file `fileName`, as ConsultFile does once it has read the file.
  void ConsultText(const std::string& fileName, std::string text);
  // Which input is read in standard mode: files by their extension (.pl, .pro, .prolog), or all.
  enum class DialectRule { ByExtension, Native, Standard };
  DialectRule Dialect = DialectRule::ByExtension;
  static bool IsStandardFile(const std::string& fileName);
  // Directives and queries the front end takes itself (Declarations.cpp).
  bool StartsDeclaration() const;
  void RunDeclaration(const std::vector<Token>& tokens);
  void LoadFile(const std::string& spec, bool once);
  void RunGoal(const std::string& goal, bool thenHalt);
  std::string TokensText(const std::vector<Token>& tokens);
  std::string FileSpecText(const std::vector<Token>& item);
  void RunGrammarRule(const std::vector<Token>& tokens);
  std::vector<Token> GrammarBody(const std::vector<Token>& t, size_t from, size_t to, const std::string& s0,
                                 const std::string& s);
  static std::vector<Token> WithLists(std::vector<Token> goal, const std::string& s0, const std::string& s);
  // The console driver for a submitted input: read sentences in console mode
  // until the input runs out, an error is shown or halt is asked for. The console
  // tidies its display after each sentence and before the input is closed.
  // Finished, or Stopped when a stop flag ended the input.
  enum class InputEnd { Finished, Stopped };
  InputEnd RunSubmittedInput(const std::function<void()>& afterSentence = {},
                        const std::function<void()>& beforeClosing = {});
  // Reporting, ErrorShown and the machine's stopped flag cleared, no comment or quote open.
  void ClearStopFlags();
  void ClearOpenMarks();
  bool StopFlags() const;
  void ResetClauseState();
  void CheckOpenMarks(const std::string& sourceName);
  // The front end's range checks: false (reported) when counter reaches limit.
  bool CheckLimit(int low, int& counter, int code, int limit);

  virtual void WriteOut(int lineEnds, const std::string& text);
  void ReportError() override;

  // Split clause text into display lines (without line ends).
  static std::vector<std::string> LayoutClauseText(const std::string& text);

  // Clause compiler: one segment, the control step after it, one goal.
  bool CompileSegment(bool negate, const std::vector<Token>& tokens, int count);
  bool ControlStep(uint16_t separator);
  bool CompileGoal();
  void StandardGoal(std::vector<Token>& part, int& m);
  static int GroupArityOf(const std::vector<Token>& part, int m);

  // Structure checks of the segment in Segment[1..SegmentLength].
  bool StructureCheck();
  bool CheckNeck();
  bool CheckArguments();

  // Sentence state.
  bool IsQuery = false;
  bool HaltRequested = false;
  bool ErrorShown = false;
  std::string OutText;
  int VarCount = 0;
  int DistinctCount = 0;
  std::array<Token, MaxVariables + 1> DistinctVars{};       // 1..DistinctCount
  std::array<std::string, MaxVariables + 1> RegisterNames{};  // variable name by register
  std::array<int, MaxVariables + 1> RegisterVars{};           // variable number by register
  std::array<int, MaxVariables + 1> VarRegister{};            // register by variable number
  std::array<bool, MaxVariables + 1> KnownFlag{};
  // The highest register and variable number written since the last sentence began: a sentence
  // clears only those (most use a few of the 255).
  int registersUsed_ = MaxVariables, variablesUsed_ = MaxVariables;
  bool HasNeck = false;
  bool FirstSegment = false;
  int32_t ClauseMark = 0;
  int32_t ChoiceCell = 0;
  int32_t FrameCell = 0;
  int32_t GuardCell = 0;
  bool CodeFull = false;  // the sentence found no room for its first cells
  int32_t ClauseSymbol = 0;
  std::string SourceText;

  // Segment under compilation and its group tables.
  std::array<Token, SegmentSlots> Segment{};
  int SegmentLength = 0;
  int AnonCounter = 0;
  std::vector<Group> TopGroups;
  std::vector<Group> NestedGroups;           // ordered by closing position
  std::array<uint16_t, SegmentSlots> GroupArity{};

  // Compiler flags.
  bool NegationPending = false;
  bool AfterNeck = false;
  bool GoalKnown = false;
  bool HeadWithoutArguments = false;
  int ArgCounter = 0;
  int TempCounter = 0;

  // Clause-level control constructs of the sentence being read.
  int OrCount = 0;
  bool IfThenSeen = false;
  bool ElseSeen = false;
  std::vector<int32_t> PendingJumps;
  int SavedVars = 0;
  int32_t NeckCell = 0;
  int32_t ElseJump = 0;
  int32_t BranchCell = 0;

  // The clause record made by this sentence's head, until the sentence is finished.
  int32_t NewClauseRecord = 0;

  // Set for the source analysis: queries and directives are compiled but never run, and the
  // commands that load or clear the program are passed over.
  bool CompileOnly = false;
  TSourceListener* Listener = nullptr;
  // The file being consulted (empty for other input), whose lines LineNumber counts.
  const std::string& ConsultedFile() const { return fileName_; }
  // The token an error found after its line was read is about (line 0: none).
  Token ErrorPlace;

 private:
  bool ReadLine(int mode);
  bool TopLevelCommand();
  void ConsultCommand();
  void StartSentence();
  void FinishSentence();
  void AbandonSentence();
  void SkipToEndMark();
  static bool EndsWithEndMark(const std::string& line);
  void LinkClause();
  void RunQuery();
  void StoreSentenceText();
  bool Fail(Msg message);
  bool FailAt(const Token& place, Msg message);
  bool RangeError(int code);

  // Code generation helpers (Compiler.cpp, TermCode.cpp).
  int32_t Emit(uint16_t op, int32_t a = 0, uint16_t b = 0);
  void Patch(int32_t address, uint16_t op, int32_t a = 0, uint16_t b = 0);
  void ForgetVariablesAbove(int count);
  bool StartBranch(bool ifThen, int branch, int32_t opening, int32_t& lastTrust, int32_t& elseJump,
                   std::vector<int32_t>& jumps, int limitCode);
  void EndBranches(bool ifThen, bool elseSeen, int32_t opening, int32_t elseJump, const std::vector<int32_t>& jumps);
  bool ParseGoalArguments(std::vector<TermNode>& arguments);
  bool ParseArgument(int from, int to, TermNode& node);
  bool ParseElement(int& i, int to, TermNode& node);
  bool ParseGroup(int open, TermNode& node);
  bool EmitGoalCode(std::vector<TermNode>& arguments);
  bool EmitHeadCode(std::vector<TermNode>& arguments);
  struct ArgumentOps {
    uint16_t firstVariable, laterVariable, atom, number, dstring, sstring;
    uint16_t dstringKind = 0, sstringKind = 0;  // operand b of a string, where it gives the kind
  };
  static const ArgumentOps PutOps, GetOps, SetOps, UnifyOps;
  bool EmitArgument(TermNode& arg, uint16_t n, const ArgumentOps& ops);
  bool BuildCompound(TermNode& node, int reg, uint16_t selector);
  bool SetElement(TermNode& e);
  bool MatchCompound(TermNode& node, int reg, uint16_t selector);
  bool UnifyElement(TermNode& e);
  // The register of variable v at this occurrence; *first is true at its first use on this path.
  int VariableRegister(int v, bool* first);
  int NewTemporary();
  std::vector<int> depth_;         // bracket depth of each "(" and "[" of the segment
  std::vector<int> matching_;      // closing position of each group opening
  int tempBase_ = 0;

  std::istream* fileInput_ = nullptr;  // the file being consulted
  TableMarks sentenceMarks_;           // the tables when the sentence began
  std::string fileName_;               // the file being consulted and its line last read
  int fileLine_ = 0;
  int commentLine_ = 0, quoteLine_ = 0, sentenceLine_ = 0;  // where the open marks were opened
  int markLine_ = 0;
  int queuedLine_ = 0;  // the source line that queued lines stand for (a grammar rule's), or 0  // the line an open mark's report names, when not the line last read
  static constexpr size_t MaxConsultDepth = 64;
  std::vector<std::filesystem::path> consulting_;  // the files being consulted, outermost first
  std::set<std::string> loaded_;                   // every file consulted since the last clear
  int grammarVars_ = 0;                            // list variables made for the grammar rule
  std::vector<std::pair<std::string, bool>> initialization_;  // the file's initialization goals, halt after
  bool sentenceOpen_ = false;          // input ran out inside a sentence
  int mode_ = ConsoleInput;            // where the sentence is read from
};

}  // namespace quorvel
