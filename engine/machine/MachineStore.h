#pragma once
#include <algorithm>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../Messages.h"
#include "Cell.h"
#include "Opcodes.h"
#include "PagedStore.h"
#include "ReservedStore.h"

namespace quorvel {

// Limits of the stores. Addresses and table numbers start at 1; 0 means none.
constexpr int32_t HeapLimit = 268435446;      // a push reaching this overflows
constexpr int32_t FrameLimit = 268435446;     // frame-stack addresses stay below
constexpr int32_t CodeLimit = 268435446;      // an append reaching this overflows
constexpr int32_t MarkLimit = 65526;          // a push reaching this overflows
constexpr int32_t QuotedLimit = 65526;        // a new quoted string reaching this overflows
constexpr int32_t TableLimit = 16777216;      // atoms, numbers and symbols grow up to this
constexpr int32_t MaxLineLength = 254;        // longest input line the lexer takes
constexpr int32_t UnifyLimit = 1 << 24;       // unification stack entries
// Frame cells reserved above the frame limit, so that the largest frame (a choice point of 255
// arguments and 255 registers) begun below it lies wholly in the reservation.
constexpr int32_t FrameMargin = 1024;

// Where each store overflows; the defaults above, lowered where the process's address space is
// limited (the stores then reserve less) and by tests that drive a store to its limit.
struct StoreLimits {
  int32_t heap = HeapLimit, frames = FrameLimit, trail = FrameLimit, code = CodeLimit, marks = MarkLimit;
  int32_t symbols = TableLimit, atoms = TableLimit, numbers = TableLimit, quoted = QuotedLimit;
  int32_t unify = UnifyLimit;
  int32_t expressionNodes = 1 << 20;  // the tree one arithmetic term may expand to (shared subterms double it)
};

// One entry of the mark stack; marks are pushed in pairs (E, alternative) then (B, alternative).
struct Mark {
  int32_t frame = 0;        // E or B when the mark was pushed
  int32_t alternative = 0;  // where failure resumes
  int32_t saved = 0;        // TR (with E) or H (with B) when the mark was pushed
};

// How far the atom, number, quoted-string and symbol tables were filled at a moment.
struct TableMarks {
  int32_t atoms = 0, numbers = 0, quoted = 0, symbols = 0;
};

struct NumberEntry {
  std::string text;  // as written in source, or formatted with 10 significant digits
  double value = 0;  // the text converted once
};

// The tables and stores the machine owns. Memory faults (overflows, bad
// quoted-string numbers) go to MemoryFault, which the engine turns into a run error.
class TMachineStore {
 public:
  // `extraBytes`: what the derived engine reserves at full size beside these stores.
  explicit TMachineStore(size_t extraBytes = 0);
  virtual ~TMachineStore() = default;
  TMachineStore(const TMachineStore&) = delete;
  TMachineStore& operator=(const TMachineStore&) = delete;

  // Heap. H is the address of the last cell written.
  [[gnu::always_inline]] bool PushHeap(Cell c) { return PushHeapWord(MakeWord(c.tag, c.value)); }
  [[gnu::always_inline]] bool PushHeapWord(uint64_t w) {
    if (H + 1 >= Limits.heap) return HeapOverflow();
    StoreWord(heap_[++H], w);
    return true;
  }
  [[gnu::always_inline]] Cell ReadHeap(int32_t address) const {
    // one test for both ends (H may be 0)
    if (static_cast<uint32_t>(address) - 1u >= static_cast<uint32_t>(H)) [[unlikely]]
      return address > H ? Cell{END, 0} : Cell{};
    return heap_[address];
  }
  // ReadHeap as a word (CellWord).
  [[gnu::always_inline]] uint64_t ReadHeapWord(int32_t address) const {
    if (static_cast<uint32_t>(address) - 1u >= static_cast<uint32_t>(H)) [[unlikely]]
      return address > H ? MakeWord(END, 0) : 0;
    return CellWord(heap_[address]);
  }
  // Reads that leave `into` unchanged for addresses 0 and below.
  void ReadHeap(int32_t address, Cell& into) const {
    if (address > 0) into = ReadHeap(address);
  }
  [[gnu::always_inline]] void WriteHeap(int32_t address, Cell c) {
    if (address >= 1 && address < heapEnd_) StoreCell(heap_[address], c);
  }
  // Cells of a SEQ or TUP whose elements start at `first`, up to its END.
  int32_t ElementCount(int32_t first) const {
    if (first < 1) return 0;
    int32_t n = 0;
    while (ReadHeap(first + n).tag != END) ++n;
    return n;
  }
  // Follows a reference chain from `address` to its end, leaving `address` there, and gives the cell found.
  [[gnu::always_inline]] Cell DerefRead(int32_t& address) const {
    for (;;) {
      Cell c = ReadHeap(address);
      if (c.tag != REF || c.value == address) return c;
      address = c.value;
    }
  }
  [[gnu::always_inline]] int32_t Deref(int32_t address) const {
    DerefRead(address);
    return address;
  }
  [[gnu::always_inline]] Cell DerefCell(Cell c) const {
    if (c.tag != REF) return c;
    int32_t address = c.value;
    return DerefRead(address);
  }

  // Frame stack: environments and choice points.
  [[gnu::always_inline]] Cell ReadFrame(int32_t address) const {
    if (address < 1 || address >= frameEnd_) return Cell{};
    return frames_[address];
  }
  [[gnu::always_inline]] void WriteFrame(int32_t address, Cell c) {
    if (address >= 1 && address < Limits.frames) frames_[address] = c;
    else if (address >= Limits.frames) FrameOverflow();
  }

  // Trail of bound heap addresses. TR is the top.
  [[gnu::always_inline]] void PushTrail(int32_t address) {
    if (TR + 1 >= Limits.trail) return FrameOverflow();
    WriteTrail(++TR, address);
  }
  [[gnu::always_inline]] int32_t ReadTrail(int32_t index) const {
    return index >= 1 && index < trailEnd_ ? trail_[index] : 0;
  }
  [[gnu::always_inline]] void WriteTrail(int32_t index, int32_t address) {
    if (index >= 1 && index < trailEnd_) trail_[index] = address;
  }

  // Unification stack, up to its limit.
  [[gnu::always_inline]] bool PushUnify(Cell c) {
    if (unifyTop_ + 1 >= Limits.unify) [[unlikely]] return UnifyOverflow();
    unify_[++unifyTop_] = c;
    return true;
  }
  [[gnu::noinline]] bool UnifyOverflow() {
    MemoryFault(Msg::UnifyOverflow);
    return false;
  }
  [[gnu::always_inline]] Cell PopUnify() { return unify_[unifyTop_--]; }
  // Room for n more entries below the limit, so that PushUnify's check may be skipped.
  bool UnifyRoom(int32_t n) const { return unifyTop_ + n < Limits.unify; }
  [[gnu::always_inline]] void PushUnifyInRoom(Cell c) { unify_[++unifyTop_] = c; }
  // Heap cells first..last are all written (at or below H): they read without a check.
  bool OnHeap(int32_t first, int32_t last) const { return first >= 1 && last <= H; }
  bool UnifyEmpty() const { return unifyTop_ == 0; }
  // Pushes the cells of the sequence starting at `first`, with nested SEQ cells spliced
  // in, adding their number to `count`; cells above `limit` are not read. A sequence
  // nested in itself fills the unification stack (or the heap) and ends in its message.
  bool SpliceSequence(int32_t first, int32_t limit, int32_t& count);
  int32_t UnifyTop() const { return unifyTop_; }

  // Mark stack of negation and if-then-else.
  bool PushMark(Mark m);
  void PopMark() {
    if (markTop_ > 0) --markTop_;
  }
  Mark ReadMark(int32_t index) const { return index >= 1 && index <= markTop_ ? marks_.At(index) : Mark{}; }
  int32_t MarkTop() const { return markTop_; }

  // Code store.
  int32_t EmitInstruction(Instruction i);
  void StoreInstruction(int32_t address, Instruction i) {
    if (address >= 1 && address < codeEnd_) {
      WriteCode(address, i);
    }
    if (address <= scratchFrom_) {
      ++codeStamp_;
      DropClauseBits();
    }
    if (address <= indexedTop_) CodeRewritten(address, i);
  }
  // Code compiled only to be read and given back at once (the clause retract compares): while the
  // mark is set, writing above it and rolling the top back to it leave what was derived from the code,
  // as nothing derives anything from those cells meanwhile. Ending it with the cells not given back
  // counts as a change of the code.
  void BeginScratchCode() { scratchFrom_ = codeTop_; }
  void EndScratchCode() {
    if (codeTop_ > scratchFrom_) {
      ++codeStamp_;
      DropClauseBits();
    }
    scratchFrom_ = INT32_MAX;
  }
  [[gnu::always_inline]] Instruction ReadInstruction(int32_t address) const {
    if (address < 1 || address >= codeEnd_) return Instruction{};
    return code_[address].instruction;
  }
  int32_t GetCodeTop() const { return codeTop_; }
  // Where the jumps from `address` lead: at most `most` are followed, with `forwardOnly`
  // none that leads back, and never more than the code holds, so a cycle cannot hang.
  int32_t SkipJumps(int32_t address, int32_t most = CodeLimit, bool forwardOnly = false) const {
    for (int32_t hops = 0; hops < most && hops <= codeTop_; ++hops) {
      Instruction i = ReadInstruction(address);
      if (i.op != OP_jump || (forwardOnly && i.a <= address)) break;
      address = i.a;
    }
    return address;
  }
  int32_t NextCodeAddress();
  // Roll the code top back; 0 also empties the code store and the symbol, atom and number tables.
  void ClearCode(int32_t top);
  // Roll the code top back without emptying anything, also to 0.
  void TruncateCode(int32_t top) {
    codeTop_ = top;
    if (top < scratchFrom_) {
      ++codeStamp_;
      DropClauseBits();
    }
    if (top < indexedTop_) DropClauseIndexes();
  }

  // Symbol table of Term records.
  const Term& ReadTerm(int32_t n) const {
    const Term* t = n >= FirstSymbol && n <= symbolTop_ ? symbols_.Peek(n) : nullptr;
    return t ? *t : noTerm_;
  }
  // ReadTerm(n).arity, from a plain array that mirrors the records' arities.
  [[gnu::always_inline]] int32_t ArityOf(int32_t n) const {
    return static_cast<uint32_t>(n) < static_cast<uint32_t>(tableEnd_) ? arities_[n] : 0;
  }
  static inline const Term noTerm_{};
  void WriteTerm(int32_t n, const Term& t);
  // Fields that do not change a record's name or arity.
  void SetClauseFields(int32_t n, int32_t clause, int32_t code, int32_t next);
  void SetClauseCode(int32_t n, int32_t code);
  void SetClauseNext(int32_t n, int32_t next);
  void SetClauseText(int32_t n, std::string text);
  // The record whose code is `code` (a chained clause's choice cell, a lone clause's allocate),
  // or 0 when no record is known to hold it.
  int32_t RecordOfCode(int32_t code) const;
  int32_t SymbolTop() const { return symbolTop_; }
  void SetSymbolTop(int32_t top) {
    symbolTop_ = top;
    ++termStamp_;
    ChainsChanged();
  }
  // Records with this name and arity, lowest number first.
  std::vector<int32_t> RecordsNamed(const std::string& name, int arity) const;
  // A number for the name/arity key (0 when no record was ever indexed under it, unless
  // `make`); it stays valid until ClearCode(0).
  int32_t KeyId(const std::string& name, int arity, bool make = false);
  // The lowest-numbered record under the key for which want(record) holds, or 0.
  template <typename Want>
  int32_t FirstRecordOf(int32_t key, Want want) const {
    if (key <= 0 || key >= static_cast<int32_t>(keys_.size())) return 0;
    for (int32_t r : keys_[key].records)
      if (keyOf_.Unchecked(r) == key && want(symbols_.Unchecked(r))) return r;
    return 0;
  }
  // Records under the key whose clause number is 0 (functor symbols).
  int32_t FunctorRecords(int32_t key) const {
    return key > 0 && key < static_cast<int32_t>(keys_.size()) ? keys_[key].functors : 0;
  }
  // A new record at symbol top + 1; 0 after an overflow.
  int32_t AppendTerm(const Term& t);

  // Atom table: interning compares names without letter case.
  const std::string& AtomName(int32_t n) const;
  void StoreAtomName(int32_t n, const std::string& name);
  int32_t InternAtom(const std::string& name);
  int32_t AtomCount() const { return atomCount_; }

  // Number table: interning compares texts exactly. A NUM value below 0 is no
  // table index but an integer held in the cell itself (see InlineNumber).
  std::string NumberText(int32_t n) const {
    return IsInlineNumber(n) ? std::to_string(InlineInteger(n)) : NumberAt(n).text;
  }
  [[gnu::always_inline]] double NumberValue(int32_t n) const {
    // (numberValues_ mirrors the entries' values: 0 where there is no entry, as NumberAt gives)
    return IsInlineNumber(n) ? static_cast<double>(InlineInteger(n))
                             : n < tableEnd_ ? numberValues_[n] : 0.0;
  }
  void StoreNumberText(int32_t n, const std::string& text);
  int32_t InternNumber(const std::string& text);
  int32_t NumberCount() const { return numberCount_; }
  // Run-time integers in [InlineNumberLow, InlineNumberHigh] need no table entry:
  // their text is their decimal form, which is also their 10-digit general format.
  static constexpr int32_t InlineNumberLow = -(1 << 30);
  static constexpr int32_t InlineNumberHigh = (1 << 30) - 1;
  static constexpr bool IsInlineNumber(int32_t n) { return n < 0; }
  static constexpr int32_t InlineNumber(int32_t integer) { return integer - (1 << 30); }
  static constexpr int32_t InlineInteger(int32_t n) { return n + (1 << 30); }
  // A value that is an integer of the inline range (-0.0 as 0): in range first, so that the conversion
  // is defined; an integral value converts back to itself.
  [[gnu::always_inline]] static bool IsSmallInteger(double value) {
    return value >= InlineNumberLow && value <= InlineNumberHigh && static_cast<double>(static_cast<int32_t>(value)) == value;
  }
  // The inline NUM value of such a value, or 0 for any other value (inline values are all below 0).
  [[gnu::always_inline]] static int32_t InlineFormOf(double value) {
    return IsSmallInteger(value) ? InlineNumber(static_cast<int32_t>(value)) : 0;
  }
  // A NUM value as the inline value of the same integer: itself when inline, that of a table entry whose
  // value is an integer of the inline range, else 0. Two values with inline forms are equal, and
  // ordered, as their inline forms are, which the run loop compares without converting to doubles.
  [[gnu::always_inline]] int32_t InlineForm(int32_t n) const {
    return IsInlineNumber(n) ? n : n < tableEnd_ ? numberInline_[n] : 0;
  }
  // The NUM value for a run-time result: inline when integral and in range, else
  // the table entry of its 10-digit text, found by hash.
  int32_t NumberForValue(double value);

  // Quoted-string table.
  int32_t NewQuotedString();
  void DropLastQuotedString();
  void AppendQuotedText(int32_t n, const std::string& text);
  std::string QuotedText(int32_t n);
  int32_t QuotedLength(int32_t n);
  char QuotedChar(int32_t n, int32_t position);
  int CompareQuoted(int32_t first, int32_t second, bool exact);
  int32_t QuotedCount() const { return quotedCount_; }
  // Forget every quoted string; a loaded program brings its own.
  void ClearQuotedStrings() {
    quoted_.Reset();
    quotedCount_ = 0;
  }

  // Queue of input lines not yet read.
  // Heap and frames in small pages, for a host whose queries are short (the web service).
  void UseSmallPages() {
    heap_.PreferSmallPages();
    frames_.PreferSmallPages();
  }
  void QueueLine(std::string text) {
    longLinesQueued_ = longLinesQueued_ || text.size() > static_cast<size_t>(MaxLineLength);
    inputLines_.push_back(std::move(text));
  }
  std::string TakeInputLine();
  void SplitLongLines();
  void ReleaseLines() { inputLines_.clear(); }
  const std::list<std::string>& InputLines() const { return inputLines_; }

  // Counts ClearCode(0) calls and symbols given back, so caches keyed by symbol number know when to drop.
  int32_t CodeGeneration() const { return codeGeneration_; }
  // Counts ClearCode(0) calls alone: what is known of the program's predicates lasts until then.
  int32_t ProgramGeneration() const { return programGeneration_; }
  // Changes with every write to the code store, so what is derived from code knows when to derive again.
  uint64_t CodeStamp() const { return codeStamp_; }
  // Changes with every change of a symbol record or of the records under a name.
  uint64_t TermStamp() const { return termStamp_; }
  // Changes whenever an atom number gets a name or loses it.
  uint64_t AtomStamp() const { return atomStamp_; }
  // Changes whenever a symbol record gets another name (with CodeGeneration, for every table reset).
  uint64_t NameStamp() const { return nameStamp_; }

  // Each code cell holds its instruction as stored and, in an allocate cell, what the engine derived
  // from the clause it starts: ClauseBitsKnown, and ClauseBitFrameless when the clause runs without
  // a frame, with ClauseBitWritesFirst when it also writes each register before reading it (its bank
  // needs no clearing), and from ClauseSkipShift up how many jumps to the cell after them follow the
  // allocate (a run goes on past them). They go whenever code already written may change (a cell
  // rewritten, or the top rolled back: its cells will be written again); code added above the top
  // leaves them, so what is derived from one clause stays while others are added.
  // The run loop goes from a cell to the one after it by address: the compiler's other jumps to the
  // next cell are run like any other instruction, which keeps each step's address free of a load.
  struct CodeCell {
    Instruction instruction;
    uintptr_t clauseBits = 0;
  };
  static_assert(sizeof(CodeCell) == 16);
  static constexpr uintptr_t ClauseBitsKnown = 1, ClauseBitFrameless = 2, ClauseBitWritesFirst = 4;
  static constexpr int ClauseSkipShift = 3;
  void SetClauseBits(int32_t allocate, uintptr_t bits) {
    code_[allocate].clauseBits |= bits;
    clauseBitsSet_.push_back(allocate);
  }
  // In the cell after a call (never an allocate), the bits hold what the engine derived of the code
  // from there on: LiveKnown with the highest variable register that code may read (LiveAll: any).
  static constexpr uintptr_t LiveKnown = uintptr_t{1} << 32, LiveAll = 0xffff;
  void SetLiveBits(int32_t address, uintptr_t bits) {
    code_[address].clauseBits = bits;
    clauseBitsSet_.push_back(address);
  }
  void DropClauseBits() {
    for (int32_t a : clauseBitsSet_) code_[a].clauseBits = 0;
    clauseBitsSet_.clear();
  }
  // Where each store's reservation ends: addresses (indexes) below it may be read and written.
  // They are the full limits above unless the address space is limited; the code store's
  // end holds the zero instruction.
  int32_t HeapEnd() const { return heapEnd_; }
  int32_t FrameEnd() const { return frameEnd_; }
  int32_t TrailEnd() const { return trailEnd_; }
  int32_t CodeEnd() const { return codeEnd_; }
  // The share of each store's full size this engine reserved (1 without a limit).
  double ReserveScale() const { return reserveScale_; }
  // The code store as one array, indexed by address up to CodeEnd() (which holds the zero instruction).
  const CodeCell* CodeData() const { return code_.Data(); }
  // The heap's cells as one array, indexed by address.
  Cell* HeapData() { return heap_.Data(); }
  const Cell* HeapCells() const { return heap_.Data(); }
  // The trail's entries as one array; callers keep their indexes from 1 to below FrameLimit, as WriteTrail does.
  int32_t* TrailData() { return trail_.Data(); }
  // The frame stack's cells as one array; callers check the range against Limits.frames.
  Cell* FrameData() { return frames_.Data(); }
  const Cell* FrameData() const { return frames_.Data(); }

  // What the predicate operations know of each clause chain holds while ChainStamp is
  // unchanged; record writes made outside those operations (chainEditing_ false) change it.
  int32_t ChainStamp() const { return chainStamp_; }
  void ChainsChanged() {
    if (!chainEditing_) ++chainStamp_;
  }
  bool chainEditing_ = false;


  TableMarks Marks() const { return {atomCount_, numberCount_, quotedCount_, symbolTop_}; }
  // Empty the table entries made since `marks`, when no stored code can refer to them:
  // the caller knows that no code was kept; symbols are given back only while every
  // record made since is a plain functor symbol.
  void GiveBackEntries(const TableMarks& marks);

  StoreLimits Limits;
  int32_t H = 0;   // heap top
  int32_t TR = 0;  // trail top

 protected:
  // A store overflowed or a quoted string was misaddressed.
  virtual void MemoryFault(Msg message) = 0;
  // Whether the entries being made now stay after the query (a clause being stored), unlike those
  // of a query, which it gives back when it ends.
  virtual bool KeepsEntries() const { return false; }
  // Where a table or the code store is full for the entries being made: those that stay leave the
  // last eighth (at most 65536) to queries, so that a store that stored clauses filled still runs
  // the queries that free it (retract, abolish) and any query that needs no entry that stays.
  int32_t EntryLimit(int32_t limit) const {
    return KeepsEntries() ? limit - std::min(limit / 8, int32_t{1} << 16) : limit;
  }
  bool HeapOverflow();
  // Code that clause indexes cover (up to indexedTop_) was rewritten or dropped.
  virtual void CodeRewritten(int32_t, Instruction) {}
  virtual void DropClauseIndexes() {}
  int32_t indexedTop_ = 0;
  void FrameOverflow() { MemoryFault(Msg::HeapOverflow); }
  // Gives the pages of heap cells from..to-1 back to the system.
  void ReleaseHeapCells(size_t from, size_t to) { heap_.Release(from, to); }
  static size_t HeapPageBytes();
  Mark& MarkAt(int32_t index) { return marks_.At(index); }
  // Empty the per-query stores: heap, frames, marks, trail, unification stack.
  void ResetStores();


 private:
  [[gnu::always_inline]] const NumberEntry& NumberAt(int32_t n) const {
    const NumberEntry* e = n >= 1 && n <= numberCount_ ? numbers_.Peek(n) : nullptr;
    return e ? *e : noNumber_;
  }
  static inline const NumberEntry noNumber_{};
  static std::string Key(const std::string& name, int arity);
  void Unindex(int32_t n);
  void Index(int32_t n);
  void Compact(int32_t key);

  static size_t FullBytes();
  const double reserveScale_;
  ReservedStore<Cell, HeapLimit> heap_;
  ReservedStore<Cell, FrameLimit + FrameMargin> frames_;
  ReservedStore<int32_t, FrameLimit> trail_;
  ReservedStore<CodeCell, CodeLimit + 1> code_;  // the element at codeEnd_ stays zero: a step past the end reads no instruction
  void WriteCode(int32_t address, Instruction i) {
    code_[address] = CodeCell{i, 0};
    codeWritten_ = std::max(codeWritten_, address);
  }
  mutable PagedStore<Mark, 512, 128> marks_;
  ReservedStore<Cell, UnifyLimit> unify_;  // entries 1..unifyTop_
  int32_t unifyTop_ = 0;
  int32_t markTop_ = 0;
  int32_t codeTop_ = 0;
  int32_t codeWritten_ = 0;  // the highest code address written since the store was last emptied
  std::vector<int32_t> clauseBitsSet_;  // the cells that carry bits
  int32_t codeGeneration_ = 0;
  int32_t programGeneration_ = 0;
  uint64_t codeStamp_ = 1;
  uint64_t termStamp_ = 1;
  uint64_t atomStamp_ = 1;
  uint64_t nameStamp_ = 1;
  int32_t scratchFrom_ = INT32_MAX;

  PagedStore<Term, 512, TableLimit / 512> symbols_;
  PagedStore<std::string, 512, TableLimit / 512> atoms_;
  PagedStore<NumberEntry, 512, TableLimit / 512> numbers_;
  // By symbol and by number: each record's arity and each entry's value, 0 where there is none,
  // written wherever the records and entries are, for the run loop's reads without a page lookup.
  ReservedStore<uint16_t, TableLimit> arities_;
  ReservedStore<double, TableLimit> numberValues_;
  ReservedStore<int32_t, TableLimit> numberInline_;  // each entry's InlineFormOf its value
  int32_t heapEnd_, frameEnd_, trailEnd_, codeEnd_, tableEnd_;
  PagedStore<std::string, 512, 128> quoted_;
  int32_t symbolTop_ = FirstSymbol - 1;
  int32_t chainStamp_ = 1;
  int32_t atomCount_ = 0;
  int32_t numberCount_ = 0;
  int32_t quotedCount_ = 0;

  // Records by name/arity. Entries of records since blanked or renamed stay behind
  // (keyOf_ tells) until they outnumber the others, so removals cost no shifting.
  struct SymbolKey {
    std::vector<int32_t> records;  // ascending
    int32_t stale = 0;
    int32_t functors = 0;
  };
  std::unordered_map<std::string, int32_t> keyIds_;
  std::vector<SymbolKey> keys_;
  PagedStore<int32_t, 512, TableLimit / 512> keyOf_;  // key a record is indexed under, 0 none
  // By code address: the record last given that code; RecordOfCode checks that it still has it.
  PagedStore<int32_t, 4096, CodeLimit / 4096 + 1> codeRecords_;
  void NoteCode(int32_t record, int32_t code) {
    if (code > 0 && code < CodeLimit) codeRecords_.At(code) = record;
  }
  std::unordered_map<std::string, int32_t> atomIndex_;                  // folded name -> first atom
  std::unordered_map<std::string, int32_t> numberIndex_;                // text -> first entry

  std::list<std::string> inputLines_;
  bool longLinesQueued_ = false;  // a queued line may still need cutting: each top-level step would scan the queue
};

}  // namespace quorvel
