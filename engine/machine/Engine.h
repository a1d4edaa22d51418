#pragma once
#include <array>
#include <climits>
#include <deque>
#include <functional>
#include <memory>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "../Host.h"
#include "BuiltinRow.h"
#include "ClauseSelection.h"
#include "MachineStore.h"
#include "OperatorTable.h"
#include "Opcodes.h"

namespace quorvel {

constexpr int RegisterCount = 256;  // X0..X255 and A0..A255; index 0 unused

// One entry of the term writer's output buffer.
struct OutputToken {
  enum Kind : int16_t { Decimal = 1, NumberText = 2, Text = 3, VariableName = 4, LineEnd = 5 };
  int16_t kind = Text;
  int32_t value = 0;  // the number of a Decimal token
  std::string text;   // NumberText, Text and VariableName
};
constexpr int OutputTokenSlots = 64;

// A binding kept across retry/trust (written by revar/1).
struct SavedBinding {
  int32_t choicePoint = 0;  // B when the entry was made
  Cell oldCell;             // the register's cell before
  int32_t reg = 0;          // register number
  Cell newCell;             // the cell to put back
};

// Sets a flag for the life of a scope and gives it back its value after.
class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag), was_(flag) { flag = true; }
  ~ScopedFlag() { flag_ = was_; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
  bool was_;
};

// The abstract machine: the stores of TMachineStore plus registers, control
// state and the run loop. One engine per console; tests may make many.
class TEngine : public TMachineStore {
 public:
  explicit TEngine(Host& host);
  ~TEngine() override;

  Host& host() { return host_; }

  // How a run error ends the query: before the next instruction, or at once (P past the query's end).
  enum class ErrorExit : uint8_t { NextInstruction, AtOnce };
  // The one error exit of the machine: store the message, report it to the host
  // once per run and set the stopped flag, which ends the run.
  void ReportRunError(int code, const std::string& message, ErrorExit exit = ErrorExit::NextInstruction);
  void ReportRunError(int code, Msg message, ErrorExit exit = ErrorExit::NextInstruction) {
    ReportRunError(code, std::string(MessageText(message)), exit);
  }
  // Ends the run at once without a message (whoever failed has reported already).
  void StopRun() {
    stopped_ = true;
    P = QueryEnd + 2;
  }
  // Runs the query between QueryStart and QueryEnd and prints its answers.
  virtual void Run();

  // Empty heap, stacks, trail and registers; the program stays. Asked for while
  // a query runs (a host's stop handler), it only ends the run, which resets at its end.
  void ResetMachine();
  // The same, after dropping the code of a query that has just run.
  void ResetAfterQuery();
  // After an allocation failed somewhere inside a run (std::bad_alloc caught by the front end):
  // the run and any clause a built-in was adding are dropped, and the machine is reset.
  void AbandonRun();

  // Predicate store (Predicates.cpp): a predicate is a chain of clause records.
  int32_t RegisterSymbol(const std::string& name, int arity);
  // Adds a clause record as the predicate's last; gives its first record and sets *record.
  int32_t RegisterClause(const std::string& name, int arity, int32_t* record = nullptr);
  int32_t CountClauses(int32_t record);
  int32_t NthClause(int32_t first, int32_t n);
  int32_t ClauseCode(int32_t record) const { return ReadTerm(record).code; }
  // First record of name/arity (clause 1 with code) and its clause count.
  int32_t FindPredicate(const std::string& name, int arity, int32_t* count = nullptr);
  int32_t CountByName(const std::string& name, int arity);
  // Code address of clause 1 (0 when none); *record gets its record number.
  int32_t FirstClauseCode(const std::string& name, int arity, int32_t* record = nullptr);
  int MoveLastToFront(const std::string& name, int arity);
  int MoveLastTo(int k, const std::string& name, int arity);
  bool RemoveClause(int k, const std::string& name, int arity);  // k = -1: the last
  // Removes the clause of `record` from the chain of `first`; false when it is not in it.
  bool RemoveRecord(int32_t first, int32_t record);
  int RemovePredicate(const std::string& name, int arity);
  int CompareClauses(int32_t code1, int32_t code2);
  // A hash of what CompareClauses compares of the clause at choice cell `code`: clauses it finds
  // identical have the same hash.
  uint64_t ClauseHash(int32_t code);
  int RetractDuplicate(const std::string& name, int arity);
  int FindDuplicate(const std::string& name, int arity, int* position);
  void Renumber(int32_t first, int32_t n);
  // Undo RegisterClause for a clause whose sentence was abandoned before linking.
  void DropUnlinkedClause(int32_t first, int32_t record);
  // The last record of the chain from `first`.
  int32_t LastClause(int32_t first) { return NthClause(first, CountClauses(first)); }
  // The largest clause count of any predicate, and the first record of the first predicate
  // (lowest record number) that has it.
  int32_t LargestClauseCount(int32_t* first = nullptr);

  // retract and predicateNdx compile their clause as a probe: a record outside every chain,
  // compared with the clauses and then dropped, so no choice cell ever leads to it.
  bool ProbeCompiling = false;
  void DropProbe();
  // The position (1 = first) of the first clause of name/arity whose code equals the probe's, 0 when
  // none; *record gets its record.
  int32_t MatchProbe(const std::string& name, int arity, int32_t* record = nullptr);
  int32_t ProbeClause() const;
  // The record of that clause (0 when none), found through the chain's index when it has one;
  // `first` gets the predicate's first record.
  int32_t ProbeMatchRecord(const std::string& name, int arity, int32_t& first);
  // Renumbering after a move or removal waits for the end of the query (or the next trace
  // line) while set, so that removing or adding clauses one by one stays linear.
  bool LazyNumbering = false;
  void FlushNumbering();

  // Unification (Unify.cpp).
  // Bind one of two heap cells to the other: the younger variable to the older,
  // a variable to a non-variable.
  void Bind(int32_t a, int32_t b);
  void BindFound(int32_t a1, Cell d1, int32_t a2, Cell d2);
  int32_t Locate(Cell& d);
  // True when the terms at the two heap addresses unify (bindings are trailed). `matchingHead`:
  // the caller fails the goal on false (get_value, unify_value), so that a pair of structures whose
  // arguments are certain to differ may fail before the copies and bindings of the pairs before it.
  bool Unify(int32_t a, int32_t b, bool matchingHead = false);
  // Unify's first case, for the run loop to take without the call: two cells that lead to no
  // compound term, or one to an unbound variable, with the same heap copies and binding; 1 or 0 for
  // the outcome, -1 (nothing done) when Unify is to take the pair.
  int UnifyAtOnce(int32_t a, int32_t b);
  bool UnifyOnStack(int32_t a, int32_t b, bool matchingHead);  // Unify past its first case
  // =/2 on two cells that are each an unbound variable or not compound: the cells UnifyEvaluated
  // pushes and the binding Unify makes, without either call; its outcome, or NotPlain (nothing
  // done) for any other pair or without room on the stores.
  enum class PlainUnify : int { NotPlain = -1, Fails = 0, Holds = 1 };
  PlainUnify UnifyPlainCells(Cell x, Cell y);

  // Term writer (Writer.cpp). Each gives true when the whole term was written.
  bool WriteCell(Cell c);
  bool WriteAt(int32_t address);
  void PutToken(OutputToken token, int lineEnds = 0, bool flush = false);
  void PutText(const std::string& text, int lineEnds = 0, bool flush = false) {
    PutToken(OutputToken{OutputToken::Text, 0, text}, lineEnds, flush);
  }
  void FlushTokens();
  // The only way machine text leaves the engine.
  virtual void WriteText(int lineEnds, const std::string& text);

  // Control (Control.cpp).
  // What a frame's Allocate and Deallocate show the trace: the clause's start and success, or nothing
  // (a built-in's frame, the fact collection's, or one made while the trace is off).
  enum class FrameTrace : int { Clause = 1, Silent = 2 };
  void Allocate(bool stay, int count, FrameTrace trace);
  void Deallocate(FrameTrace trace);
  int32_t PopFrame(const Cell* f);
  // `beforeReturn`: run by a call instruction that the clause's return follows, so that
  // the clause's frame may go before the call.
  // True when P is then the entry of the predicate's clauses (false: a built-in ran, or the call failed).
  bool CallPredicate(int32_t symbol, int arity, bool beforeReturn = false);
  [[gnu::cold, gnu::noinline]] bool CallUndefined(int32_t symbol, int arity, bool beforeReturn);
  // What every call does first: S no longer reads the caller's head, and the fresh-choice-point
  // flag belongs to the clause a try enters, not to a callee.
  void BeginCall() {
    S = 0;
    FreshChoicePoint = false;
  }
  // CallPredicate's entry of clauses at `code`, its target found.
  bool EnterCode(int32_t code, int arity, bool beforeReturn);
  bool LastCall() const;

  // Clauses run without a frame (Frameless.cpp). A clause whose body is at most light built-ins
  // (arithmetic, comparisons, unification, type tests) and cuts, then one last call or the return,
  // saves nothing for its caller: it keeps its variables in a bank of its own and its continuation in
  // CP, so its caller's registers never move. Whatever needs the frame after all (a call that turns
  // out to be a built-in, the trace switched on) makes it first, as the clause's allocate would have.
  bool InFramelessClause() const { return Vars != X.data(); }
  void EnterFrameless(int count, bool clear = true);
  void LeaveFrameless() { Vars = X.data(); }
  // Makes the frame of the clause run without one, with its variables in X, as if it had allocated.
  void MakeClauseFrame();
  // At a clause's last call or return: a clause run without a frame is left for `to` (its callee, or
  // CP, its continuation), untraced; traced, it gets its frame and leaves as any other (false).
  [[gnu::always_inline]] bool LeftFrameless(int32_t to) {
    if (!InFramelessClause()) return false;
    if (Tracing()) {
      MakeClauseFrame();
      return false;
    }
    LeaveFrameless();
    P = to;
    return true;
  }
  int32_t ClauseBarrier();
  // call/1 of an atom: false when nothing of that name could be called.
  bool CallAtom(int32_t atom);
  // `kept`: how many of the variable registers the choice point keeps (KeptRegisters); all N by default.
  void Try(int32_t alternative, bool advance, int32_t kept = -1);
  void Retry(int32_t alternative);
  void Trust(bool advance);
  void Cut();
  void CutLocal();
  void TidyTrail();
  void TidyTrailEntries();
  void UntrailTo(int32_t trailTop);
  void UntrailKeeping(int32_t trailTop);
  void DropChoicePoint();
  // The alternative of the choice point at b (> 0), and its argument register i (Control.cpp has the layout).
  int32_t ChoiceAlternative(int32_t b) const { return ReadFrame(b + 4).tag; }
  Cell ChoiceArgument(int32_t b, int32_t i) const { return ReadFrame(b + 6 + i); }
  void Answer();
  void ReportAnswer();
  void Fail();
  [[gnu::always_inline]] void TrailBinding(int32_t address) {
    if (address <= HB || (address < B && address < H)) PushTrail(address);
  }

  // Calls of predicates without clauses (Library.cpp). name/arity is dynamic once asserted,
  // retracted or declared so; a call of any other is warned of, once per query.
  void NoteDynamic(const std::string& name, int arity);
  bool IsDynamic(const std::string& name, int arity);
  // True when the library has just defined name/arity for the call to enter.
  [[gnu::cold, gnu::noinline]] bool UnknownCall(const std::string& name, int arity);
  // The library (Library.cpp): predicates a program gets when it calls one it does not define.
  bool LibraryHas(const std::string& name, int arity) const;
  // The library's predicates for users (its own $-names left out), each with its first clause's line.
  struct LibraryEntry {
    std::string name;
    int arity;
    std::string firstLine;
  };
  static std::vector<LibraryEntry> LibraryPredicates();
  bool LoadLibrary(const std::string& name, int arity);
  bool IsLibraryPredicate(const std::string& name, int arity) const;
  // A clause of the program's own replaces the library's definition.
  void DropLibraryPredicate(const std::string& name, int arity);
  // Loads every library predicate the program's code calls (for a distribution file); gives their count.
  int LoadUsedLibrary();

  // Built-ins (BuiltinCall.cpp).
  int LookupBuiltin(const std::string& name, int arity);
  void ExecuteBuiltin(int number, int arity);
  // The query's frame limit is where the first frame above the query's own goes: a light built-in or
  // a clause run without a frame sets it as that frame's Allocate would have.
  [[gnu::always_inline]] void NoteQueryFrameLimit() {
    if (E == 1 && !FrameLimitSet) {
      QueryFrameLimit = FrameTop();
      FrameLimitSet = true;
    }
  }
  // How a light built-in run without a frame leaves (outside the trace): what the frame's Allocate
  // would have done to the machine, then on to the next instruction, or failure.
  [[gnu::always_inline]] void LightBuiltinExit(bool succeeded) {
    FreshChoicePoint = false;
    NoteQueryFrameLimit();
    ReadTraceSwitches();
    if (succeeded) ++P;
    else Fail();
  }
  // Rows a host adds to the catalogue (the web service's own built-ins); the row must outlive the engine.
  void RegisterBuiltin(const BuiltinRow& row);
  const BuiltinRow* BuiltinRowFor(int number) const {
    return number > 0 && number < static_cast<int>(builtinRows_.size()) ? builtinRows_[number] : nullptr;
  }
  OperatorTable Operators;
  // Compiles the clause text in the line queue with the front end (set by the front end);
  // false after the front end reported an error.
  std::function<bool()> CompileQueuedClause;

  // random/1..3 draw from this generator, seeded from the clock; SeedRandom fixes it.
  std::mt19937_64 RandomGenerator;
  void SeedRandom(uint64_t seed) { RandomGenerator.seed(seed); }
  int ParseDepth = 0;  // nesting of the runtime operator parser
  int64_t ParseNodes = 0;  // nodes the runtime operator parser made for the current expression
  // system/1 changes this directory, not the process's; relative file names resolve against it.
  std::filesystem::path CurrentDirectory;
  std::filesystem::path ResolvePath(const std::filesystem::path& name) const {
    return name.is_relative() && !CurrentDirectory.empty() ? CurrentDirectory / name : name;
  }

  // The operator-table entry an atom names (with `first`, as an expression's first element), as the
  // lookup by name gives it; remembered until the atom or operator table changes.
  [[gnu::always_inline]] int OperatorOfAtom(int32_t atom, bool first) {
    if (atom > 0 && atom < static_cast<int32_t>(atomOperators_.size()) && atomOperatorStamp_ == AtomStamp() &&
        atomOperatorTable_ == Operators.Stamp()) {
      int cached = atomOperators_[atom][first];
      if (cached >= 0) return cached;
    }
    return LookupAtomOperator(atom, first);
  }

  // The operator-table entry a functor's name has (first of any arity, as the parse of a compound
  // looks it up); remembered until a symbol's name or the operator table changes.
  [[gnu::always_inline]] int OperatorOfFunctor(int32_t symbol) {
    if (static_cast<uint32_t>(symbol) < functorOperators_.size() && functorOperatorStamp_ == FunctorOperatorStamp()) {
      if (const int cached = functorOperators_[symbol]; cached >= 0) return cached;
    }
    return LookupFunctorOperator(symbol);
  }
  // The remembered entries by symbol (-1: not looked up yet) while they hold, for a walk over many
  // compounds, and by symbol whether it names a function known by its name (IsNamedFunction); null
  // when they are to be made again. Valid until the next OperatorOfFunctor.
  const int* FunctorOperators(size_t& size, const uint8_t*& named) const {
    if (functorOperatorStamp_ != FunctorOperatorStamp()) return nullptr;
    size = functorOperators_.size();
    named = functorNamed_.data();
    return functorOperators_.data();
  }

  // Call sites of functor/arg/=.. with a pending second answer.
  std::vector<int32_t> BuiltinRedoList;

  // Trace points (Trace.cpp); each does nothing while both trace switches are off.
  // The host's trace switches as a run reads them: at its start, after each built-in and answer,
  // and each time the host has taken messages.
  bool Tracing() const { return tracing_; }
  void ReadTraceSwitches() { tracing_ = (host_.FTraceAll || host_.FTraceSucceeded) && host_.HasTraceDisplay; }
  void TraceClauseStart();
  void TraceClauseSuccess();
  void TraceClauseFailure();
  void DropFailedClause();
  void TraceBuiltin(int number, int arity);
  // Argument lines "ArgumentI = value" for A1..A(count).
  void TraceArguments(int count);
  // The clause record whose code holds `address` (found through the nearest allocate before it), or 0.
  int32_t FindClauseRecord(int32_t address) const;
  // The record of the clause at P, with clause numbers brought up to date.
  int32_t TracedClause();

  // factstolist/2 runs the facts of a predicate one after another; collect_fact ends each (FactCollection.cpp).
  // Starts the collection of name/arity's facts into the list `result` for the call_builtin at `callAt`;
  // false, with nothing begun, when it has none.
  bool StartFactCollection(const std::string& name, int arity, int32_t callAt, Cell result);
  void CollectFact();
  // A new program replaces the old: no collection of its facts goes on.
  void ForgetFactCollection() { Facts = FactCollection{}; }

  // Query bookkeeping for the front end.
  void BeginQuery() {
    TemporaryQuery = true;
    warnedUnknown_.clear();
    FindallBags.clear();
    Catchers.clear();
    BallInFlight = false;
  }
  void SetQueryStart(int32_t address) { QueryStart = address; }
  void ClearQueryVariables() { QueryVarCount = 0; }
  // Register `reg` holds the variable `name`; it is printed in the order added.
  void AddQueryVariable(int reg, const std::string& name, const std::string& printName);
  void SetQueryEnd(int32_t address) { QueryEnd = address; }

  // Returns the pages of heap cells that nothing can reach any more, or near the heap's limit slides
  // the live cells down (HeapRelease.cpp); the run loop calls it once the heap has grown by twice
  // what the last one found alive, and by at least HeapReleaseStep cells.
  void ReleaseDeadHeap();
  int32_t HeapReleaseStep = 1 << 22;
  int32_t HeapCompactAt = 0;    // the heap top from which the cells may slide (0: three quarters of the limit)
  int32_t HeapCompactions = 0;  // how often they slid

  // The run state a host may read; only the engine writes it.
  // Stopped: an error (or a failure already reported) ended the run; the input being read ends too.
  bool Stopped() const { return stopped_; }
  // The host asked the run to stop (RequestStop): it ends before its next instruction and writes nothing more.
  bool StopRequested() const { return stopRequest_; }
  // How far a host's stop reaches: the run only, or the input being read as well, as after an error.
  enum class StopScope : uint8_t { Run, Input };
  // The one way a host stops a run (from its message pump, or while none runs); ResetMachine withdraws it.
  void RequestStop(StopScope scope = StopScope::Run) {
    stopRequest_ = true;
    if (scope == StopScope::Input) stopped_ = true;
    P = 0;
  }
  // A new input begins: the error that stopped the last one stops it no longer.
  void ClearStopped() { stopped_ = false; }
  // A stop requested and no longer wanted (the console closing after it stopped the run).
  void WithdrawStop() { stopRequest_ = false; }

  // Flags.
 private:  // (placed among the public state, as the run loop reads it)
  bool stopped_ = false;
 public:
  bool BuiltinCompiling = false;  // a built-in is adding a clause: output is captured
  bool CompilingClause = false;   // the front end is compiling a clause to store (not a query)
  bool SilentRun = false;         // a directive is running: output is discarded
  bool QuietAnswers = false;      // a goal run after loading: its output shows, its first answer ends it unprinted
  bool LibraryCompiling = false;  // the library's clauses are compiled: $-names are names
  bool PlainTexts = false;        // the writer writes double-quoted texts without their quotes (write/1)
  bool CaptureText = false;       // the writer's text goes to ClauseTextBuffer (format/2)
  bool CompactTerms = false;      // a query read in standard mode: arguments written as f(a,b), [a,b]
  std::vector<std::vector<std::vector<Cell>>> FindallBags;  // findall's solutions, copied off the heap
  // catch/3's catchers, innermost last: the choice point that resumes at the recovery, the mark
  // stack's height and the count of findall bags when it was entered, and whether its goal runs.
  struct Catcher {
    int32_t choice = 0, marks = 0;
    size_t bags = 0;
    bool active = true;
  };
  std::vector<Catcher> Catchers;
  std::vector<Cell> ThrownBall;  // the ball on its way to its catcher, copied off the heap
  bool BallInFlight = false;
  // Drops the catchers whose choice point is gone (above `b`), then fails to the innermost active
  // one, with the marks and findall bags made inside it dropped; false when none is there.
  bool FailToCatcher();
 private:
  bool stopRequest_ = false;
 public:
  // Long loops inside one instruction call this now and then; true when the run must end.
  bool StopPolled() {
    if (--pollCountdown_ > 0) return stopRequest_ || stopped_;
    pollCountdown_ = PollInterval;
    host_.PumpMessages();
    return stopRequest_ || stopped_;
  }
  bool HaltRequested = false;     // halt/exit ran: the console should close
  std::string ClauseTextBuffer;   // output captured while BuiltinCompiling

  // The registers and control state the built-ins read and set; the rest is private below.
  std::array<Cell, RegisterCount> X{};
  std::array<Cell, RegisterCount> A{};
  int32_t E = 0;   // current environment
  int32_t B = 0;   // last choice point
  bool FreshChoicePoint = false;
  bool QuoteTexts = true;
  std::vector<SavedBinding> SavedBindings;
  // How unify instructions act: build new cells, or match existing ones at S.
  enum RunMode : int { NoMode = 0, WriteMode = 1, ReadMode = 2 };

 protected:
  void MemoryFault(Msg message) override;
  bool KeepsEntries() const override { return BuiltinCompiling || CompilingClause; }
  void CodeRewritten(int32_t address, Instruction i) override;
  void DropClauseIndexes() override;

 private:
  friend struct BuiltinContext;  // a built-in with its own exit sets P (ContinueAt)
  friend struct EngineTestAccess;  // tests/EngineTestAccess.h: the private state a test sets or reads

  std::string Message;  // text of the last error
  int32_t ProbeRecord = 0;  // the probe clause's record (ProbeCompiling)
  // The trail as the last tidy left it: its top, for which choice point and heap top. While they
  // stand, the entries below that top are tidied and a tidy has nothing to do. A step that lowers
  // the trail (undoing bindings) forgets it.
  struct TidiedTrail {
    int32_t top = -1, choice = 0, heap = 0;
  } tidied_;

  // Registers and control state.
  int32_t P = 0;
  // The variable registers the running clause uses: X, or in a clause run without a frame
  // (see EnterFrameless) a bank of its own, so that its caller's X stay where they are.
  Cell* Vars = X.data();
  int32_t N = 0;   // variable registers the current clause uses
  int32_t HB = 0;  // heap top at the last choice point
  int32_t CP = 0;  // continuation
  int32_t S = 0;   // structure pointer
  RunMode Mode = NoMode;
  int32_t CallArity = 0;
  int32_t QueryFrameLimit = 1;
  int32_t QueryStart = 0;
  int32_t QueryEnd = 0;
  int32_t CodeTopAtRunStart = 0;
  bool TemporaryQuery = false;
  bool Failed = false;
  bool Answered = false;
  bool FrameLimitSet = false;

  // Names of the query's variables: by register, and in the order of printing.
  std::array<std::string, RegisterCount> QueryVarNames{};
  std::array<std::string, RegisterCount> QueryPrintNames{};
  std::array<int32_t, RegisterCount> QueryVarRegisters{};
  int32_t QueryVarCount = 0;

  // Output buffer of the term writer.
  std::array<OutputToken, OutputTokenSlots> OutputTokens{};
  int32_t OutputTokenCount = 0;
  // Compound cells being written, for cycle detection.
  std::vector<Cell> Visited;

  struct FactCollection {
    bool active = false;
    int32_t symbol = 0;     // functor of the collected terms
    int arity = 0;
    int32_t count = 0;      // clauses of the predicate
    int32_t index = 0;      // position of the current clause
    int32_t slot = 0;       // choice slot of the current clause
    bool last = false;      // the current clause is the last
    int32_t functor = 0;    // heap address of the current clause's functor cell
    int32_t tail = 0;       // heap address of the list cell whose tail is pending
    int32_t first = 0;      // heap address of the first list cell
    int32_t frame = 0;      // the environment pushed for the collection
    int32_t patched = 0;    // where collect_fact stands in for deallocate_return
    int32_t callAt = 0;     // the factstolist call_builtin
    Cell result;            // its second argument
  } Facts;

  static void FinishCollection(TEngine& engine);
  static int32_t NextClause(TEngine& engine);
  static void StartClause(TEngine& engine, int32_t allocate);

  // The run loop keeps Vars in a local `vars` of its own between the steps that may change it.
  Cell& Register(Cell* vars, int32_t n, uint16_t selector) { return selector == ArgumentRegisters ? A[n] : vars[n]; }
  // A variable register as a word (CellWord); one never set on this path becomes a fresh variable.
  // The word is given by value: reading back a register just written half by half stalls the processor.
  [[gnu::always_inline]] uint64_t VarWord(Cell* vars, int32_t n) {
    uint64_t w = CellWord(vars[n]);
    if (WordTag(w) == 0) {
      PushHeap(Cell{REF, H + 1});
      w = MakeWord(REF, H);
      StoreWord(vars[n], w);
    }
    return w;
  }
  // A variable register as the next cell of a term being built. One never set on this path
  // becomes a fresh variable in that very cell, as set_variable makes it: VarWord's fresh cell
  // would land among the term's arguments and push the rest along by one.
  [[gnu::always_inline]] void SetValue(Cell& reg) {
    const uint64_t w = CellWord(reg);
    if (WordTag(w) == 0) [[unlikely]] {
      PushFresh(reg);
      return;
    }
    PushHeapWord(w);
  }
  Cell PushFresh(Cell& into) {
    PushHeap(Cell{REF, H + 1});
    const Cell c{REF, H};
    StoreCell(into, c);
    return c;
  }
  // Dereference a register: the cell found and its heap address (0 for a register's own cell).
  Cell DerefRegister(const Cell& reg, int32_t& address) const {
    if (reg.tag != REF) {
      address = 0;
      return reg;
    }
    address = reg.value;
    return DerefRead(address);  // (the cell the chain ends at, read once)
  }
  void BindTo(int32_t address, Cell c) {
    WriteHeap(address, c);
    TrailBinding(address);
  }
  bool SameNumber(int32_t a, int32_t b) const {
    if (a == b) return true;
    const int32_t x = InlineForm(a), y = InlineForm(b);
    return x < 0 && y < 0 ? x == y : NumberValue(a) == NumberValue(b);
  }
  bool SameString(Cell found, int32_t string, bool exactWhenDouble);
  bool MatchConstant(Cell c, int32_t d, Cell wanted);
  bool GetConstant(Cell wanted, const Cell& reg);
  bool GetCompound(int32_t tag, int32_t symbol, const Cell& reg);
  bool UnifyConstant(Cell wanted);
  void PushCompound(int32_t tag, Cell& into);
  int32_t FrameTop() const;
  int32_t ClauseAllocateCode(int32_t choiceCell) const;
  bool MayMatch(int32_t choiceCell, Cell first);
  bool MayMatchCode(int32_t choiceCell, Cell first) const;
  bool DeriveGuard(int32_t entry, ClauseGuard& guard) const;
  // What the guard does on the arguments in A: fails (0), holds (1), or left to the clause (-1: an
  // operand is not a number, so the comparison would go further than comparing two numbers).
  int GuardOutcome(const ClauseGuard& guard) const;
  std::vector<ChainSwitch> switches_;
  // The switches' head programs, apart from them: inside each switch they made it three times larger,
  // and a call's reads of its first fields slower.
  std::vector<HeadProgram> headPrograms_;
  uint64_t switchesStamp_ = 0;
  const ChainSwitch* SwitchOf(int32_t cell, const ClauseFilter& filter, int32_t& position);
  // try/retry of a predicate's clause chain that skip clauses whose first head
  // argument cannot match A1, and push no choice point when one clause is left.
  // The filter is the one of the choice cell at P.
  // Enters the clauses a call may match; when it entered the one clause left, the cell it entered (P
  // too, at its allocate), with no choice point made and nothing that can stop the run; else 0.
  int32_t TryClauses(const ClauseFilter& filter);
  void RetryClauses(const ClauseFilter& filter);
  const ChainSwitch* BuildSwitch(int32_t cell);
  // Whether the clause entered at `entry` cuts before its head could fail, given a first argument
  // that passes the head's test of it (a1Tags: the tag that test demands, 0 for none) and the
  // argument registers in `unbound` (bit r: Ar) unbound and distinct.
  bool CutsFirst(int32_t entry, uint32_t& a1Tags, uint32_t& unbound) const;
  // For a clause of cutFirst picked on `first`: the first argument is bound, the query's frame limit
  // is set, and the registers of unboundArgs are unbound and distinct.
  bool CutFirstNeedsNoChoice(const ChainSwitch& sw, int32_t k, Cell first) const;
  int32_t PickClause(const ChainSwitch& sw, uint64_t candidates, Cell first);
  // For clause k of the candidates, guarded: passes over the clauses whose guards fail, up to the
  // first one left to choose as usual (Choose, k set), to enter at once (Enter), or none (NoClause).
  enum class GuardStep { Choose, Enter, NoClause };
  GuardStep PassGuards(const ChainSwitch& sw, uint64_t& candidates, int32_t& k, Cell first);
  bool GuardsDecidable() const;
  // From candidate `next` on, the first one for a choice point to try, passing over the screened
  // clauses whose guards fail (as running them would): -1 when none is left.
  int32_t PassScreened(const ChainSwitch& sw, uint64_t candidates, int32_t next, Cell first);
  // Whether a clause's head (its program) is certain to fail on the arguments as they stand, before
  // any step of it could be seen: read without a change to the machine, up to its first step that
  // would build or leave what it meets undecided. A call passes such a clause over instead of trying
  // it (SkipsFailingHeads says when it may).
  bool HeadFailsAtOnce(const HeadProgram& head);
  // The program of the head of the clause whose allocate is at `allocate`; false when its head
  // compares no two of the call's terms before it builds anything (ChainSwitch::crossTested).
  bool DeriveHeadProgram(int32_t allocate, HeadProgram& head) const;
  // Clause k of the switch is to be passed over (crossTested, SkipsFailingHeads and HeadFailsAtOnce).
  bool PassesOver(const ChainSwitch& sw, int32_t k);
  bool SkipsFailingHeads() const;
  // Two cells as the head's unification would meet them: certain to fail, certain to end at once
  // (bindings and equal constants only), or neither.
  enum class HeadPair : uint8_t { Fails, Ends, Undecided };
  HeadPair ClassifyPair(Cell x, Cell y);
  // For a number cell's value and a filter with otherNumber: the clause to enter at once, or 0.
  int32_t NumberEntry(const ClauseFilter& filter, int32_t number) const;
  [[gnu::always_inline]] const ClauseFilter& FilterOf(int32_t choiceCell) {
    if (choiceCell > 0 && choiceCell < static_cast<int32_t>(filterSlots_.size())) {
      if (int32_t slot = filterSlots_[choiceCell]) {
        const ClauseFilter& f = filters_[slot - 1];
        if (f.stamp == CodeStamp()) return f;
      }
    }
    return DeriveFilter(choiceCell);
  }
  const ClauseFilter& DeriveFilter(int32_t choiceCell);
  bool MayMatchFilter(const ClauseFilter& f, int32_t choiceCell, Cell first);
  // How MayMatch takes one head instruction: passes over it, stops, or tests the argument register in b or a.
  enum HeadStepKind { HeadSkip, HeadEnd, HeadTestB, HeadTestA };
  static HeadStepKind HeadStep(Instruction i);
  bool ArgumentMayMatch(uint16_t op, int32_t value, Cell c) const;
  std::vector<int32_t> filterSlots_;  // by choice cell: filters_ index + 1, or 0
  std::vector<ClauseFilter> filters_;
  int32_t NextMatching(int32_t choiceCell, Cell first, int32_t arity);

  // First-argument selection (ClauseIndex.cpp): the keys (FirstKey) of clauses and calls.
  FirstKey ClauseKey(int32_t choiceCell) const;
  FirstKey TestKey(uint16_t op, int32_t value) const;  // what a head test demands of its argument
  FirstKey ArgumentKey(Cell first) const;
  FirstKey NumberKeyOf(int32_t number) const;
  std::vector<SecondIndex> secondIndexes_;
  uint64_t secondIndexesStamp_ = 0;
  bool SecondIndexedNext(int32_t choiceCell, Cell first, Cell second, int32_t& next);
  bool NextSameKey(int32_t choiceCell, Cell second, int32_t& next);
  void BuildClauseIndex(int32_t firstCell);
  void IndexLongChain(int32_t firstCell, Cell first);
  const CellSlot* SlotOf(int32_t cell) const;
  bool IndexedNext(int32_t choiceCell, Cell first, int32_t& next);
  void DropIndex(ClauseIndex& index, int32_t id);
 public:
  // The clause at choice cell `removed` leaves its chain: the cell `previous` before it is about to
  // lead to `following` (0: it becomes the last). An index over the chain keeps the other clauses
  // where they are, the removed one leaving a gap. The first clause (previous 0) leaves its cell
  // to the second, `following`, which takes it over at its own position.
  void ClauseLeavesIndex(int32_t removed, int32_t previous, int32_t following);
  // The record of the first clause whose code equals the clause at `probe`, among the chain from
  // `firstCell` that an index covers (found 0: none); false when no index covers the chain.
  bool IndexedIdentical(int32_t firstCell, int32_t probe, int32_t& found);
 private:
  // The one rewrite of a choice cell that ClauseLeavesIndex has already accounted for.
  struct ExpectedRewrite {
    int32_t cell = 0;
    int32_t next = 0;
  } expectedRewrite_;
  std::vector<std::unique_ptr<ClauseIndex>> indexes_;
  std::vector<int32_t> freeIndexes_;
  PagedStore<CellSlot, 32768, CodeLimit / 32768 + 1> cellSlots_;
  int32_t ScanHops = 0;  // chain cells walked by the current call's clause selection
  // `n`: the choice point's argument count, as ReadFrame(B).tag gives it
  void RestoreChoicePoint(bool setAlternative, int32_t alternative, int32_t n);
  bool ApplySavedBindings(int32_t b, int32_t n);
  // While a negation or if-then-else mark is active every binding is trailed,
  // so that failing to the mark can undo the bindings made since.
  int32_t TopMarkHeap() const { return MarkTop() > 0 ? INT32_MAX : 0; }
  int32_t ChoiceHeap(int32_t b) const { return b > 0 ? ReadFrame(b + 6).tag : 0; }
  int32_t TopMarkTrail() const { return MarkTop() > 1 ? ReadMark(MarkTop() - 1).saved : 0; }

  // Per first record of a chain: its clause count and last record; per record the one
  // before it. Valid while stamp equals ChainStamp().
  struct ChainInfo {
    int32_t count = 0;
    int32_t last = 0;
    int32_t previous = 0;
    int32_t stamp = 0;
    bool unnumbered = false;  // clause numbers after the first wait for FlushNumbering
  };
  PagedStore<ChainInfo, 512, TableLimit / 512> chains_;
  std::vector<int32_t> unnumbered_;
  ChainInfo* Chain(int32_t first);  // nullptr after a cycle was reported
  bool KnownChain(int32_t first) {
    return first >= FirstSymbol && first < TableLimit && chains_.At(first).stamp == ChainStamp();
  }
  void ForgetChain(int32_t first) {
    if (first >= FirstSymbol && first < TableLimit) chains_.At(first).stamp = 0;
  }
  void NumbersChanged(int32_t first);

  int LookupAtomOperator(int32_t atom, bool first);
  int LookupFunctorOperator(int32_t symbol);
  uint64_t FunctorOperatorStamp() const {
    return NameStamp() + Operators.Stamp() + static_cast<uint64_t>(CodeGeneration());
  }
  std::vector<int> functorOperators_;  // by symbol: entry, or -1 when not looked up
  std::vector<uint8_t> functorNamed_;
  uint64_t functorOperatorStamp_ = 0;
  std::vector<std::array<int, 2>> atomOperators_;  // by atom: entry, or -1 when not looked up
  uint64_t atomOperatorStamp_ = 0;
  uint64_t atomOperatorTable_ = 0;

  std::vector<const BuiltinRow*> builtinRows_;  // by built-in number
  // By built-in number, an InlineBuiltinKind: the light built-ins that the run loop takes itself
  // (is/2 and the comparisons on plain numbers, true and fail) without calling them (InlineBuiltin).
  std::array<uint8_t, 256> inlineBuiltins_{};
  // Held (P moved on), Failed (Fail done), or NotTaken when the built-in must be called.
  enum class InlineStep : int { Failed = -1, NotTaken = 0, Held = 1 };
  InlineStep InlineBuiltin(int kind, int arity);
  // At a put_seq: the steps from it to an is/2 that InlineBuiltin takes, done at once when they are
  // the usual `X is Y op Z` on small integers; false, with nothing done, otherwise.
  bool SmallIsAt(const CodeCell* at, Cell* vars);
  // One context per level of built-ins running inside built-ins (call/1), made once and reused.
  std::vector<std::unique_ptr<BuiltinContext>> builtinContexts_;
  size_t builtinDepth_ = 0;
  std::vector<const BuiltinRow*> extraRows_;

  // By symbol; an entry of an older code generation is found again. The table's address and size
  // are kept beside it, so that a call reads them without the vector's arithmetic.
  [[gnu::always_inline]] CallTarget& Target(int32_t symbol) {
    if (static_cast<uint32_t>(symbol) < callTargetsSize_) {
      CallTarget& t = callTargetsData_[symbol];
      if (t.generation == CodeGeneration()) return t;
    }
    return NewTarget(symbol);
  }
  CallTarget& NewTarget(int32_t symbol);
  void RefreshTarget(CallTarget& target);
  // After CallPredicate has entered symbol's code at P: the clause selection of that code, when it is
  // a try of a predicate's clauses (with a filter that has an allocate), else null. Kept in the target
  // until the code changes (filters and their slots change only then) or the target's code does.
  // (It finds the target again by symbol: CallPredicate handing it over took fewer instructions, but
  // the compiler then shared more of the run loop's dispatches, and the programs ran slower.)
  [[gnu::always_inline]] const ClauseFilter* CallFilter(int32_t symbol) {
    if (static_cast<uint32_t>(symbol) < callTargetsSize_) {
      const CallTarget& t = callTargetsData_[symbol];
      if (t.filterStamp == CodeStamp()) return t.filterSlot ? &filters_[t.filterSlot - 1] : nullptr;
    }
    return NewCallFilter(symbol);
  }
  const ClauseFilter* NewCallFilter(int32_t symbol);
  uint64_t CallSiteEpoch() const { return CodeStamp() + TermStamp() + static_cast<uint64_t>(CodeGeneration()); }
  [[gnu::always_inline]] CallSite* KnownCallSite(int32_t at) {
    if (static_cast<uint32_t>(at) >= callSiteEnd_) return nullptr;
    CallSite& site = callSites_[at];
    return site.epoch == CallSiteEpoch() ? &site : nullptr;
  }
  [[gnu::always_inline]] const ClauseFilter* SiteFilter(const CallSite& site) const {
    return reinterpret_cast<const ClauseFilter*>(reinterpret_cast<const char*>(filters_.data()) + site.filterOffset);
  }
  void NoteCallSite(int32_t at, int32_t code, const ClauseFilter* filter);
  // Calls in the first cells of the code store are remembered (a program larger than that runs
  // its further calls without), so that the entries' address space stays a small part of the code's.
  static constexpr int32_t CallSiteCapacity = 1 << 24;
  ReservedStore<CallSite, CallSiteCapacity> callSites_{ReserveScale()};
  uint32_t callSiteEnd_ = static_cast<uint32_t>(callSites_.Capacity());
  std::vector<CallTarget> callTargets_;
  CallTarget* callTargetsData_ = nullptr;
  uint32_t callTargetsSize_ = 0;

  // Whether the clause at `allocate` runs without a frame, kept in its cell's clause bits.
  bool DeriveFrameless(int32_t allocate);
  // The variable registers a choice point made at a predicate's entry must keep: those the caller's
  // code after the call (at CP) may still read. The others are written before any read there, so
  // that what backtracking leaves in them is never seen; all N while the trace is on, a mark is
  // pending (failing to it goes on with the registers as they are) or a binding is kept for a
  // choice point (revar/1).
  [[gnu::always_inline]] int32_t KeptRegisters() {
    return N <= 8 ? N : LiveRegisters();  // a few registers cost less to copy than to look up
  }
  int32_t LiveRegisters();
  uintptr_t DeriveLive(int32_t continuation);
  int32_t ScanLive(int32_t from) const;
  bool ScanFrameless(int32_t allocate, bool& writesFirst) const;
  std::array<Cell, RegisterCount> framelessX_{};
  int32_t framelessCount_ = 0;    // its variable registers
  int32_t framelessBarrier_ = 0;  // where its cut cuts to
  int32_t nextHeapRelease_ = 0;
  // The heap top after the last release and the cells it found alive (HeapRelease.cpp).
  int32_t releasedTop_ = 0;
  int64_t releasedLive_ = 0;

  static constexpr int PollInterval = 4096;  // instructions or loop steps between two PumpMessages
  int pollCountdown_ = PollInterval;
  bool running_ = false;
  bool tracing_ = false;
  std::unordered_set<std::string> dynamic_;        // folded name/arity
  int32_t dynamicGeneration_ = -1;                 // the program generation dynamic_ belongs to
  std::unordered_set<std::string> warnedUnknown_;  // warned of in this query
  std::unordered_set<std::string> libraryLoaded_;  // folded name/arity the library has defined
  Host& host_;
  friend class HeapReclaimer;
};

// Two cells that are neither variables nor compound terms: true when they differ.
[[gnu::always_inline]] inline bool AtomicMismatch(TEngine& e, Cell d1, Cell d2) {
  switch (d2.tag) {
    case ATOM: return d1.tag != ATOM || d1.value != d2.value;
    case NIL: return d1.tag != NIL;
    case NUM: return d1.tag != NUM || e.NumberValue(d1.value) != e.NumberValue(d2.value);
    case END: return d1.tag != END;
    case DSTR:
    case SSTR:
      return (d1.tag != DSTR && d1.tag != SSTR) ||
             e.CompareQuoted(d1.value, d2.value, d1.tag == DSTR && d2.tag == DSTR) != 0;
    default: return false;
  }
}

// Bind as it goes for two cells read at their addresses, one of them an unbound variable and
// neither END: the younger variable to the older, a variable to a non-variable.
[[gnu::always_inline]] inline void TEngine::BindFound(int32_t a1, Cell d1, int32_t a2, Cell d2) {
  if (d1.tag == REF && (d2.tag != REF || d2.value < d1.value)) {
    WriteHeap(a1, d2);
    TrailBinding(a1);
  } else {
    WriteHeap(a2, d1);
    TrailBinding(a2);
  }
}

[[gnu::always_inline]] inline int TEngine::UnifyAtOnce(int32_t a, int32_t b) {
  if (stopped_ || UnifyTop() + 2 >= Limits.unify) return -1;
  Cell first, second;
  ReadHeap(b, second);
  ReadHeap(a, first);
  Cell d1 = first, d2 = second;
  int32_t a1 = 0, a2 = 0;
  if (d1.tag == REF) d1 = DerefRead(a1 = d1.value);
  if (d2.tag == REF) d2 = DerefRead(a2 = d2.value);
  if ((IsCompound(d1.tag) || IsCompound(d2.tag)) && d1.tag != REF && d2.tag != REF) return -1;
  if (first.tag != REF) a1 = PushHeap(first) ? H : 0;
  if (second.tag != REF) a2 = PushHeap(second) ? H : 0;
  if (a1 == 0 || a2 == 0) return 0;
  if (a1 == a2) return !stopped_;
  if (d1.tag == REF || d2.tag == REF) {
    if (d1.tag == END || d2.tag == END) return 0;
    BindFound(a1, d1, a2, d2);
    return !stopped_;
  }
  return !AtomicMismatch(*this, d1, d2) && !stopped_;
}

}  // namespace quorvel
