/*
 * Keeps the memory of a logic-language machine: stacks for running a query, and numbered tables of
 * code, symbols, atoms, numbers and quoted strings. The constructor fits the reservations to the
 * process's address space, derives the overflow limits from them and empties the tables through
 * ClearCode(0). Interning looks a text up in a hash index and appends an entry when it is new.
 * Symbol records are also listed by name and arity, which Unindex and Index keep in step with
 * record writes. Stamps rise on changes so that derived data can be dropped. ResetStores empties
 * the query stacks, and GiveBackEntries removes table entries made since a mark.
 */
#include "MachineStore.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

namespace quorvel {

bool SameName(const std::string& a, const std::string& b) { return FoldName(a) == FoldName(b); }

// The cut comes before the folding, so names that agree in their first MaxNameLength characters
// count as the same name.
std::string FoldName(const std::string& s) {
  std::string folded = s.substr(0, MaxNameLength);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

// Gives the share of fullBytes that can be reserved under the address-space limit. With 1 GB left,
// 256 MB is kept as room; if the stores want 3 GB, the remaining 768 MB gives 0.25. With 64 MB or
// less left the result is 0.
double ReservationScale(size_t fullBytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1.0;
  size_t used = 0;  // the process's address space now
  // The first field of statm is the total program size in pages. If it cannot be read, used stays
  // 0 and the whole limit counts as free.
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long pages = 0;
    if (std::fscanf(f, "%lu", &pages) == 1) used = pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::fclose(f);
  }
  const size_t cap = static_cast<size_t>(limit.rlim_cur);
  if (used >= cap) return 0.0;
  // a quarter of what is left, and at least 64 MB, stays for the program's other memory
  size_t left = cap - used, room = std::max(left / 4, size_t{64} << 20);
  if (left <= room || fullBytes == 0) return 0.0;
  return std::min(1.0, static_cast<double>(left - room) / static_cast<double>(fullBytes));
}

size_t TMachineStore::HeapPageBytes() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// A ReservedStore added to the class must be added here too, or the shared scale comes out too
// large. The paged stores are not counted.
size_t TMachineStore::FullBytes() {
  return decltype(heap_)::FullBytes + decltype(frames_)::FullBytes + decltype(trail_)::FullBytes +
         decltype(code_)::FullBytes + decltype(unify_)::FullBytes + decltype(arities_)::FullBytes +
         decltype(numberValues_)::FullBytes + decltype(numberInline_)::FullBytes;
}

// reserveScale_ is declared before the stores, so it is ready when they are built from it.
TMachineStore::TMachineStore(size_t extraBytes)
    : reserveScale_(ReservationScale(FullBytes() + extraBytes)),
      heap_(reserveScale_),
      frames_(reserveScale_),
      trail_(reserveScale_),
      code_(reserveScale_),
      unify_(reserveScale_),
      arities_(reserveScale_),
      numberValues_(reserveScale_),
      numberInline_(reserveScale_) {
  heapEnd_ = heap_.Capacity();
  frameEnd_ = frames_.Capacity();
  trailEnd_ = trail_.Capacity();
  // The last cell is kept out of the writable range so that it stays the zero instruction.
  codeEnd_ = code_.Capacity() - 1;
  // Symbols, atoms and numbers share one bound, so it must fit the smallest of the three arrays
  // indexed by them.
  tableEnd_ = std::min({arities_.Capacity(), numberValues_.Capacity(), numberInline_.Capacity()});
  Limits.heap = std::min(HeapLimit, heapEnd_);
  Limits.frames = std::min(FrameLimit, frameEnd_ - FrameMargin);
  Limits.trail = std::min(FrameLimit, trailEnd_);
  Limits.code = std::min(CodeLimit, codeEnd_);
  Limits.unify = std::min(UnifyLimit, unify_.Capacity());
  Limits.symbols = Limits.atoms = Limits.numbers = std::min(TableLimit, tableEnd_);
  heap_.PreferLargePages();
  frames_.PreferLargePages();
  ClearCode(0);
}

void TMachineStore::ResetStores() {
  // heap, frames and trail are written before they are read
  // nothing is ever written at or beyond a store's limit
  heap_.Reset(false, static_cast<size_t>(Limits.heap));
  frames_.Reset(false, static_cast<size_t>(Limits.frames));
  marks_.Reset();
  trail_.Reset(false, static_cast<size_t>(Limits.trail));
  unify_.Reset(false, static_cast<size_t>(std::min(Limits.unify, UnifyLimit)));
  unifyTop_ = 0;
  H = 0;
  TR = 0;
  markTop_ = 0;
}

bool TMachineStore::HeapOverflow() {
  MemoryFault(Msg::HeapOverflow);
  return false;
}

// Walks the sequence with the unification stack holding return addresses. With a, SEQ to 20, b,
// END from 10 and c, END from 20: a is pushed, 12 is saved, c is pushed, the END at 21 brings back
// 12, b is pushed, and the END at 13 stops with 3 added to count. No END is pushed for the result.
bool TMachineStore::SpliceSequence(int32_t first, int32_t limit, int32_t& count) {
  // Entries below this height belong to the caller. After a failed push the saved addresses above
  // it are popped, so the caller finds its stack at the same height.
  const int32_t resume = UnifyTop();  // above it: where each enclosing sequence goes on
  bool ok = true;
  for (int32_t p = first; ok;) {
    Cell c = p >= 1 && p <= limit ? ReadHeap(p) : Cell{END, 0};
    if (c.tag == END) {
      if (UnifyTop() == resume) break;
      p = PopUnify().value;
    } else if (c.tag == SEQ) {
      ok = PushUnify(Cell{0, p + 1});
      p = c.value;
    } else {
      ok = PushHeap(c);
      if (ok) ++count;
      ++p;
    }
  }
  while (UnifyTop() > resume) PopUnify();
  return ok;
}

bool TMachineStore::PushMark(Mark m) {
  // The top can reach Limits.marks - 1 at most.
  if (markTop_ + 1 >= Limits.marks) {
    MemoryFault(Msg::MarkOverflow);
    return false;
  }
  marks_.At(++markTop_) = m;
  return true;
}

int32_t TMachineStore::EmitInstruction(Instruction i) {
  int32_t address = NextCodeAddress();
  if (address) WriteCode(address, i);
  // Outside scratch mode scratchFrom_ is INT32_MAX, so an append changes the stamp. After
  // BeginScratchCode at top 500, an append at 501 leaves it alone.
  if (address <= scratchFrom_) ++codeStamp_;
  return address;
}

// Claims the next cell without writing it; the caller stores the instruction. 0 means the store is
// full and the top has not moved.
int32_t TMachineStore::NextCodeAddress() {
  if (codeTop_ + 1 >= EntryLimit(Limits.code)) {
    MemoryFault(Msg::CodeOverflow);
    return 0;
  }
  return ++codeTop_;
}

void TMachineStore::ClearCode(int32_t top) {
  codeTop_ = top;
  ++codeStamp_;
  DropClauseBits();
  ++termStamp_;
  ++atomStamp_;
  // Clause indexes survive a rollback that stays at or above the code they cover.
  if (top < indexedTop_ || top == 0) DropClauseIndexes();
  if (top != 0) return;
  ++codeGeneration_;
  ++programGeneration_;
  // Clears up to codeWritten_ rather than the old top, because cells above a rolled-back top still
  // hold their instructions.
  code_.Reset(true, static_cast<size_t>(codeWritten_) + 1);
  codeWritten_ = 0;
  // every write raises its table's count and entries given back are cleared, so
  // nothing above the counts needs clearing
  symbols_.Reset(symbolTop_);
  arities_.Reset(true, static_cast<size_t>(symbolTop_) + 1);
  atoms_.Reset(atomCount_);
  numbers_.Reset(numberCount_);
  numberValues_.Reset(true, static_cast<size_t>(numberCount_) + 1);
  numberInline_.Reset(true, static_cast<size_t>(numberCount_) + 1);
  keyIds_.clear();
  // Element 0 is a placeholder, so real key numbers start at 1 and 0 can mean no key.
  keys_.assign(1, SymbolKey{});
  keyOf_.Reset(symbolTop_);
  codeRecords_.Reset();
  ++chainStamp_;
  atomIndex_.clear();
  numberIndex_.clear();
  symbolTop_ = FirstSymbol - 1;
  atomCount_ = 0;
  numberCount_ = 0;
}

// ---- symbol table

std::string TMachineStore::Key(const std::string& name, int arity) {
  std::string key = FoldName(name);
  key += '/';
  key += std::to_string(arity);
  return key;
}

// Call this before the record is overwritten, as the functor count is corrected from its old
// clause number. The entry in the key's list is left behind as stale, to spare shifting the
// vector.
void TMachineStore::Unindex(int32_t n) {
  ++termStamp_;
  int32_t& key = keyOf_.At(n);
  if (!key) return;
  SymbolKey& k = keys_[key];
  if (symbols_.At(n).clause == 0) --k.functors;
  ++k.stale;
  // key refers into keyOf_ and is zeroed first, so that Compact sees this record as gone; the
  // number is saved for that call.
  int32_t was = key;
  key = 0;
  // Compacts once more than 8 entries and more than half are stale: 9 of 17 does it, 9 of 18 does
  // not.
  if (k.stale > 8 && k.stale * 2 > static_cast<int32_t>(k.records.size())) Compact(was);
}

void TMachineStore::Compact(int32_t key) {
  SymbolKey& k = keys_[key];
  std::erase_if(k.records, [&](int32_t r) { return keyOf_.At(r) != key; });
  k.stale = 0;
}

// Expects a record that is not indexed now; indexing one twice would upset the functor and stale
// counts. Blank records get no key.
void TMachineStore::Index(int32_t n) {
  ++termStamp_;
  const Term& t = symbols_.At(n);
  if (t.Blank()) return;
  int32_t key = KeyId(t.name, t.arity, true);
  // Taken after KeyId, which may grow keys_ and move its elements.
  SymbolKey& k = keys_[key];
  keyOf_.At(n) = key;
  if (t.clause == 0) ++k.functors;
  auto at = std::lower_bound(k.records.begin(), k.records.end(), n);
  if (at != k.records.end() && *at == n) --k.stale;  // its old entry serves again
  else k.records.insert(at, n);
}

int32_t TMachineStore::KeyId(const std::string& name, int arity, bool make) {
  std::string key = Key(name, arity);
  if (auto it = keyIds_.find(key); it != keyIds_.end()) return it->second;
  if (!make) return 0;
  keys_.emplace_back();
  int32_t id = static_cast<int32_t>(keys_.size()) - 1;
  keyIds_.emplace(std::move(key), id);
  return id;
}

// Unindexes the old contents, stores the new ones with their mirrors, and indexes again. Numbers
// outside the table are ignored; writing past the top raises it to n.
void TMachineStore::WriteTerm(int32_t n, const Term& t) {
  if (n < FirstSymbol || n >= tableEnd_) return;
  if (n <= symbolTop_) Unindex(n);
  ++termStamp_;
  Term& slot = symbols_.At(n);
  if (slot.name != t.name) ++nameStamp_;
  slot = t;
  arities_[n] = t.arity;
  NoteCode(n, t.code);
  if (slot.name.size() > MaxNameLength) slot.name.resize(MaxNameLength);
  if (n > symbolTop_) symbolTop_ = n;
  Index(n);
  ChainsChanged();
}

int32_t TMachineStore::AppendTerm(const Term& t) {
  if (symbolTop_ + 1 >= EntryLimit(Limits.symbols)) {
    MemoryFault(Msg::SymbolOverflow);
    return 0;
  }
  WriteTerm(symbolTop_ + 1, t);
  return symbolTop_;
}

void TMachineStore::SetClauseFields(int32_t n, int32_t clause, int32_t code, int32_t next) {
  if (n < FirstSymbol || n > symbolTop_) return;
  ++termStamp_;
  Term& t = symbols_.At(n);
  // A blank record has no index entry; giving it a clause number would hide it.
  bool wasBlank = t.Blank();
  // The count moves only when the clause number changes to or from 0: going from 0 to 3 takes one
  // functor away. A blank record has no key yet, so Index counts it below.
  if (int32_t key = keyOf_.At(n); key && (t.clause == 0) != (clause == 0))
    keys_[key].functors += clause == 0 ? 1 : -1;
  t.clause = clause;
  t.code = code;
  t.next = next;
  NoteCode(n, code);
  if (wasBlank) Index(n);
  ChainsChanged();
}

void TMachineStore::SetClauseCode(int32_t n, int32_t code) {
  if (n >= FirstSymbol && n <= symbolTop_) {
    symbols_.At(n).code = code;
    NoteCode(n, code);
  }
  ++termStamp_;
}

void TMachineStore::SetClauseNext(int32_t n, int32_t next) {
  if (n < FirstSymbol || n > symbolTop_) return;
  symbols_.At(n).next = next;
  ++termStamp_;
  ChainsChanged();
}

// codeRecords_ may be out of date, so its answer is checked against the record itself. If a
// record's code moves from 900 to 950, the entry for 900 still names it, but the lookup of 900
// gives 0.
int32_t TMachineStore::RecordOfCode(int32_t code) const {
  const int32_t* r = code > 0 && code < CodeLimit ? codeRecords_.Peek(code) : nullptr;
  return r && *r >= FirstSymbol && *r <= symbolTop_ && ReadTerm(*r).code == code ? *r : 0;
}

void TMachineStore::SetClauseText(int32_t n, std::string text) {
  if (n >= FirstSymbol && n <= symbolTop_) symbols_.At(n).source = std::move(text);
}

std::vector<int32_t> TMachineStore::RecordsNamed(const std::string& name, int arity) const {
  std::vector<int32_t> records;
  auto it = keyIds_.find(Key(name, arity));
  if (it == keyIds_.end()) return records;
  // The list can hold stale entries, which keyOf_ reveals. The result is a copy, so the caller may
  // change records while going through it.
  for (int32_t r : keys_[it->second].records)
    if (keyOf_.Unchecked(r) == it->second) records.push_back(r);
  return records;
}

// ---- atoms and numbers

const std::string& TMachineStore::AtomName(int32_t n) const {
  static const std::string none;
  if (n < 1 || n > atomCount_) return none;
  const std::string* s = atoms_.Peek(n);
  return s ? *s : none;
}

void TMachineStore::StoreAtomName(int32_t n, const std::string& name) {
  if (n < 1 || n >= tableEnd_) return;
  atoms_.At(n) = name.substr(0, MaxNameLength);
  ++atomStamp_;
  // An existing index entry is kept, so when two stored atoms fold to the same name, interning
  // gives the one stored first.
  atomIndex_.try_emplace(FoldName(name), n);
  atomCount_ = std::max(atomCount_, n);
}

int32_t TMachineStore::InternAtom(const std::string& name) {
  if (auto it = atomIndex_.find(FoldName(name)); it != atomIndex_.end()) return it->second;
  // The limit is tested only after the lookup fails, so known names are still found when the table
  // is full.
  if (atomCount_ + 1 >= EntryLimit(Limits.atoms)) {
    MemoryFault(Msg::AtomOverflow);
    return 0;
  }
  StoreAtomName(atomCount_ + 1, name);
  return atomCount_;
}

void TMachineStore::StoreNumberText(int32_t n, const std::string& text) {
  if (n < 1 || n >= tableEnd_) return;
  NumberEntry& e = numbers_.At(n);
  e.text = text.substr(0, MaxNameLength);
  // Converts the shortened text, so that the stored text and value agree.
  e.value = std::strtod(e.text.c_str(), nullptr);
  numberValues_[n] = e.value;
  // "1" and "1.0" are separate entries by text, but both get the inline form 1 - 2^30, by which
  // they compare equal.
  numberInline_[n] = InlineFormOf(e.value);
  numberIndex_.try_emplace(e.text, n);
  numberCount_ = std::max(numberCount_, n);
}

int32_t TMachineStore::InternNumber(const std::string& text) {
  // Must shorten as StoreNumberText does, or a longer text would miss its own entry and add
  // another.
  auto it = text.size() <= MaxNameLength ? numberIndex_.find(text) : numberIndex_.find(text.substr(0, MaxNameLength));
  if (it != numberIndex_.end()) return it->second;
  if (numberCount_ + 1 >= EntryLimit(Limits.numbers)) {
    MemoryFault(Msg::NumberOverflow);
    return 0;
  }
  StoreNumberText(numberCount_ + 1, text);
  return numberCount_;
}

int32_t TMachineStore::NumberForValue(double value) {
  if (const int32_t form = InlineFormOf(value)) return form;
  char text[48];
  std::snprintf(text, sizeof text, "%.*g", 10, value);
  // Rounding to 10 digits can yield an integer: 2.00000000001 prints as "2" and takes the inline
  // form of 2 instead of a table entry.
  if (const int32_t form = InlineFormOf(std::strtod(text, nullptr))) return form;
  return InternNumber(text);
}

// ---- quoted strings

int32_t TMachineStore::NewQuotedString() {
  // With the default limit of 65526, entries that stay after the query stop at 57335, leaving 8190
  // numbers for queries.
  if (quotedCount_ + 1 >= EntryLimit(Limits.quoted)) {
    MemoryFault(Msg::QuotedOverflow);
    return 0;
  }
  quoted_.At(++quotedCount_).clear();
  return quotedCount_;
}

void TMachineStore::DropLastQuotedString() {
  if (quotedCount_ < 1) return;
  quoted_.At(quotedCount_).clear();
  quoted_.At(quotedCount_).shrink_to_fit();
  --quotedCount_;
}

void TMachineStore::AppendQuotedText(int32_t n, const std::string& text) {
  if (n < 1 || n > quotedCount_) {
    MemoryFault(Msg::QuotedIncorrect);
    return;
  }
  quoted_.At(n) += text;
}

std::string TMachineStore::QuotedText(int32_t n) {
  if (n < 1 || n > quotedCount_) {
    MemoryFault(Msg::QuotedBadIndex);
    return {};
  }
  return quoted_.At(n);
}

int32_t TMachineStore::QuotedLength(int32_t n) {
  if (n < 1 || n > quotedCount_) {
    MemoryFault(Msg::QuotedBadIndex);
    return 0;
  }
  return static_cast<int32_t>(quoted_.At(n).size());
}

// Positions count from 1, so position 3 of "abc" reads s[2]. A bad number or position is reported
// and gives 0.
char TMachineStore::QuotedChar(int32_t n, int32_t position) {
  if (n < 1 || n > quotedCount_) {
    MemoryFault(Msg::QuotedBadIndex);
    return 0;
  }
  const std::string& s = quoted_.At(n);
  if (position < 1 || position > static_cast<int32_t>(s.size())) {
    MemoryFault(Msg::QuotedBadPosition);
    return 0;
  }
  return s[position - 1];
}

int TMachineStore::CompareQuoted(int32_t first, int32_t second, bool exact) {
  // Equal numbers answer at once, without a copy or a range check.
  if (first == second) return 0;
  std::string a = QuotedText(first), b = QuotedText(second);
  if (!exact) {
    for (char& c : a) c = FoldCase(c);
    for (char& c : b) c = FoldCase(c);
  }
  return a.compare(b);  // byte order, whatever the process's locale
}

// ---- giving back what a finished query made

void TMachineStore::GiveBackEntries(const TableMarks& marks) {
  // Symbols go back together or not at all: one new record with a clause number, code or next link
  // keeps the whole range. Atoms, numbers and quoted strings are given back regardless.
  bool plainSymbols = marks.symbols >= FirstSymbol - 1 && marks.symbols <= symbolTop_;
  for (int32_t n = marks.symbols + 1; plainSymbols && n <= symbolTop_; ++n) {
    const Term* t = symbols_.Peek(n);
    plainSymbols = !t || (t->clause == 0 && t->code == 0 && t->next == 0);
  }
  if (plainSymbols && marks.symbols < symbolTop_) {
    for (int32_t n = symbolTop_; n > marks.symbols; --n) {
      Unindex(n);
      symbols_.At(n) = Term{};
      // ArityOf reads this array without looking at symbolTop_, so the slot must be zeroed.
      arities_[n] = 0;
    }
    symbolTop_ = marks.symbols;
    ++termStamp_;
    ++codeGeneration_;  // callers' index entries may be gone
  }
  for (int32_t n = atomCount_; n > marks.atoms && n >= 1; --n) {
    std::string& name = atoms_.At(n);
    auto it = atomIndex_.find(FoldName(name));
    // The index may name an earlier atom with the same folded name. If atoms 3 and 7 share one,
    // giving back 7 must leave the entry for 3.
    if (it != atomIndex_.end() && it->second == n) atomIndex_.erase(it);
    std::string().swap(name);
  }
  if (marks.atoms >= 0 && marks.atoms < atomCount_) atomCount_ = marks.atoms;
  ++atomStamp_;
  for (int32_t n = numberCount_; n > marks.numbers && n >= 1; --n) {
    NumberEntry& e = numbers_.At(n);
    auto it = numberIndex_.find(e.text);
    if (it != numberIndex_.end() && it->second == n) numberIndex_.erase(it);
    e = NumberEntry{};
    // NumberValue and InlineForm read these mirrors without checking numberCount_, so removed
    // entries must read as 0.
    numberValues_[n] = 0;
    numberInline_[n] = 0;
  }
  if (marks.numbers >= 0 && marks.numbers < numberCount_) numberCount_ = marks.numbers;
  for (int32_t n = quotedCount_; n > marks.quoted && n >= 1; --n) std::string().swap(quoted_.At(n));
  if (marks.quoted >= 0 && marks.quoted < quotedCount_) quotedCount_ = marks.quoted;
}

// ---- input line queue

std::string TMachineStore::TakeInputLine() {
  // An empty queue gives the same result as a queued empty line; InputLines() tells them apart.
  if (inputLines_.empty()) return {};
  std::string text = std::move(inputLines_.front());
  inputLines_.pop_front();
  return text;
}

// Cuts queued lines longer than MaxLineLength into pieces that stay in order in the queue. A
// 300-character line with its last "}" at 120 and a "," at 150 is cut after 120, since "}" ranks
// higher; the other 180 characters fit in one piece.
void TMachineStore::SplitLongLines() {
  constexpr size_t From = 100, To = 200;  // 1-based positions where a cut may go
  if (!longLinesQueued_) return;
  longLinesQueued_ = false;
  for (auto it = inputLines_.begin(); it != inputLines_.end(); ++it) {
    if (it->size() <= MaxLineLength) continue;
    // Pieces are cut from the whole text by offset, each its own small string,
    // so a long clause costs time and memory linear in its length.
    const std::string whole = std::move(*it);
    std::vector<std::string> pieces;
    size_t from = 0;
    // More than 254 characters remain here, so the window up to 200 lies inside the text.
    while (whole.size() - from > MaxLineLength) {
      // the cut goes after the last break character of the highest-ranked kind in the window
      size_t cut = 0;
      for (const char* kind : {"}", "{", ";", ",", ")]", " "}) {
        for (size_t pos = To; pos >= From && !cut; --pos)
          if (std::strchr(kind, whole[from + pos - 1])) cut = pos;
        if (cut) break;
      }
      // Without a break character in the window, the piece takes the full 200 characters.
      if (!cut) cut = To;
      pieces.push_back(whole.substr(from, cut));
      from += cut;
    }
    pieces.push_back(whole.substr(from));
    *it = std::move(pieces.front());
    // Inserting into a list keeps iterators valid, and it ends on the last piece, so the outer
    // loop goes on with the next queued line.
    for (size_t k = 1; k < pieces.size(); ++k) it = inputLines_.insert(std::next(it), std::move(pieces[k]));
  }
}

}  // namespace quorvel
