// Loading the distribution file: undo the layout, read every section, check
// every record and instruction, and only then replace the engine's program.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "CompiledFile.h"

#include <sys/stat.h>
#include "CompiledImage.h"
#include "FileFormat.h"

namespace quorvel {

namespace {

// A program read from a file and not yet given to an engine.
struct LoadedProgram {
  std::vector<Instruction> code;   // code address k at index k - 1
  std::vector<Term> symbols;       // symbol number n at index n - FirstSymbol
  std::vector<std::string> atoms;  // atom number k at index k - 1
  std::vector<std::string> numbers;
  std::vector<std::string> quoted;
};

// A name or number field without its padding (and without blanks and control
// characters at either end, which the padding cannot be told from).
std::string TrimmedName(std::string_view field) {
  // The cast keeps bytes from 128 up, which a signed char holds as negative, from counting as
  // blank. A field of padding alone trims to an empty name.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 127; };
  size_t begin = 0, end = field.size();
  while (begin < end && blank(field[begin])) ++begin;
  while (end > begin && blank(field[end - 1])) --end;
  return std::string(field.substr(begin, end - begin));
}

// Turns each section's bytes into a table of LoadedProgram. The methods check only lengths, counts
// and limits; whether the values read point into the tables is left to Checker. The reason string
// belongs to the caller and is written only on refusal.
class Reader {
 public:
  explicit Reader(std::string& reason) : reason_(reason) {}

  bool Refuse(std::string why) {
    reason_ = std::move(why);
    return false;
  }

  // Records of `size` bytes followed by an int32 trailer; gives the record count.
  bool Records(std::string_view part, size_t size, const char* what, size_t& count, int32_t& trailer) {
    // The length test comes first since the subtraction of 4 is unsigned and would wrap on a
    // shorter part. With a size of 8, a part of 20 bytes holds 2 records and the trailer; 21 bytes
    // are refused.
    if (part.size() < 4 || (part.size() - 4) % size != 0)
      return Refuse(std::string("the ") + what + " section's length is not a whole number of records");
    count = (part.size() - 4) / size;
    trailer = Int32OfBytes(part, part.size() - 4);
    return true;
  }

  bool Code(std::string_view part, LoadedProgram& p) {
    size_t count;
    int32_t top;
    if (!Records(part, CompiledCodeRecord, "code", count, top)) return false;
    // Addresses start at 1, so the trailer, being the highest address, has to equal the record
    // count.
    if (static_cast<int64_t>(count) != top || top >= CodeLimit) return Refuse("the code top does not match the code");
    p.code.resize(count);
    for (size_t k = 0; k < count; ++k) {
      size_t at = k * CompiledCodeRecord;
      Instruction& i = p.code[k];
      // Int16OfBytes sign-extends, so the bytes FF FF come back as -1; the casts to uint16_t make
      // that 65535 for op and b.
      i.op = static_cast<uint16_t>(Int16OfBytes(part, at));
      i.a = Int32OfBytes(part, at + 2);
      i.b = static_cast<uint16_t>(Int16OfBytes(part, at + 6));
    }
    return true;
  }

  bool Symbols(std::string_view part, LoadedProgram& p) {
    size_t count;
    int32_t top;
    if (!Records(part, CompiledSymbolRecord, "symbol", count, top)) return false;
    // Symbols are numbered from FirstSymbol: 3 records need a trailer of FirstSymbol + 2.
    if (static_cast<int64_t>(count) + FirstSymbol - 1 != top || top >= TableLimit)
      return Refuse("the symbol top does not match the symbols");
    p.symbols.resize(count);
    for (size_t k = 0; k < count; ++k) {
      std::string_view r = part.substr(k * CompiledSymbolRecord, CompiledSymbolRecord);
      Term& t = p.symbols[k];
      t.name = TrimmedName(r.substr(0, CompiledNameSize));
      t.arity = static_cast<uint16_t>(Int16OfBytes(r, 32));
      t.clause = static_cast<int16_t>(Int16OfBytes(r, 34));
      t.code = Int32OfBytes(r, 36);
      t.next = Int32OfBytes(r, 40);
    }
    return true;
  }

  bool Names(std::string_view part, const char* what, std::vector<std::string>& names) {
    size_t count;
    int32_t trailer;
    if (!Records(part, CompiledNameSize, what, count, trailer)) return false;
    if (static_cast<int64_t>(count) != trailer || trailer >= TableLimit)
      return Refuse(std::string("the ") + what + " count does not match the " + what + "s");
    names.resize(count);
    for (size_t k = 0; k < count; ++k) names[k] = TrimmedName(part.substr(k * CompiledNameSize, CompiledNameSize));
    return true;
  }

  // The layout is an int32 count, then for each string an int32 length and its bytes. Reading
  // stops at the count or when fewer than two bytes remain, so p.quoted may hold fewer strings
  // than the count states; Checker bounds string operands by what was actually read.
  bool Quoted(std::string_view part, LoadedProgram& p) {
    if (part.size() < 4) return Refuse("the quoted-string section is too short");
    const int64_t wanted = Int32OfBytes(part, 0);
    size_t at = 4;
    while (static_cast<int64_t>(p.quoted.size()) < wanted && at + 1 < part.size()) {
      if (part.size() - at < 4) return Refuse("a quoted string's length is cut off");
      int64_t length = Int32OfBytes(part, at);
      at += 4;
      // Compared with the bytes left rather than as a sum; at is never past the end here, so the
      // subtraction cannot wrap.
      if (length < 0 || static_cast<uint64_t>(length) > part.size() - at)
        return Refuse("a quoted string's length runs past the section");
      if (p.quoted.size() + 1 >= static_cast<size_t>(QuotedLimit)) return Refuse("too many quoted strings");
      p.quoted.emplace_back(part.substr(at, static_cast<size_t>(length)));
      at += static_cast<size_t>(length);
    }
    return true;
  }

 private:
  std::string& reason_;
};

// Every operand of every instruction and every symbol record must point into
// the loaded tables, so nothing the program does can reach outside them.
class Checker {
 public:
  Checker(const TEngine& engine, const LoadedProgram& p, std::string& reason)
      : engine_(engine), p_(p), reason_(reason),
        codeTop_(static_cast<int32_t>(p.code.size())),
        symbolTop_(static_cast<int32_t>(p.symbols.size()) + FirstSymbol - 1) {}

  // The order matters: ChoiceChains follows operand a of try and retry as a code address without a
  // bounds test of its own, and so relies on Instructions having passed.
  bool Run() { return Instructions() && Records() && ChoiceChains(); }

 private:
  bool Refuse(const std::string& why) {
    reason_ = why;
    return false;
  }
  bool BadInstruction(int32_t at, const char* why) {
    return Refuse("instruction " + std::to_string(at) + " " + why);
  }

  // Tests v against the range its kind allows. Registers, code addresses, atoms and strings are
  // numbered from 1, so 0 is refused for them. The instruction is passed along for the kinds whose
  // limit depends on its op or b.
  bool Operand(Operand kind, int32_t v, const Instruction& i) const {
    switch (kind) {
      case Operand::XReg:
      case Operand::AReg:
      case Operand::Reg: return v >= 1 && v < RegisterCount;
      case Operand::Symbol: return v >= FirstSymbol && v <= symbolTop_;
      case Operand::Atom: return v >= 1 && v <= static_cast<int32_t>(p_.atoms.size());
      // a negative number operand holds its integer in itself
      case Operand::Number: return v < 0 || (v >= 1 && v <= static_cast<int32_t>(p_.numbers.size()));
      case Operand::String: return v >= 1 && v <= static_cast<int32_t>(p_.quoted.size());
      case Operand::Address: return v >= 1 && v <= codeTop_;
      case Operand::Count: return v >= 0 && (i.op != OP_allocate || v < RegisterCount);
      case Operand::Arity: return v >= 0 && v < RegisterCount;
      case Operand::Builtin: {
        // v picks the builtin and b is its argument count, so an unknown builtin and an arity
        // outside its row's range are both refused.
        const BuiltinRow* row = engine_.BuiltinRowFor(v);
        return row && i.b >= row->minArity && i.b <= row->maxArity;
      }
      case Operand::None:
      case Operand::Sel:
      case Operand::Kind: return true;
    }
    return false;
  }

  bool Instructions() {
    for (int32_t at = 1; at <= codeTop_; ++at) {
      const Instruction& i = p_.code[static_cast<size_t>(at - 1)];
      const OpcodeInfo& info = Opcode(i.op);
      if (info.name.empty()) return BadInstruction(at, "has an unknown operation code");
      if (!Operand(info.a, i.a, i) || !Operand(info.b, i.b, i))
        return BadInstruction(at, "has an operand outside the program");
    }
    return true;
  }

  bool Records() {
    // 0 not seen, 1 on the chain being followed, 2 known to end
    std::vector<uint8_t> state(p_.symbols.size(), 0);
    // This first pass tests each record on its own, so that the second can follow next links
    // without range checks. A next of 0 is allowed, as it ends a chain.
    for (size_t k = 0; k < p_.symbols.size(); ++k) {
      const Term& t = p_.symbols[k];
      std::string which = "symbol " + std::to_string(k + FirstSymbol);
      if (t.clause < 0) return Refuse(which + " has a negative clause number");
      if (t.code < 0 || t.code > codeTop_) return Refuse(which + " has a code address outside the code");
      if (t.next != 0 && (t.next < FirstSymbol || t.next > symbolTop_))
        return Refuse(which + " has a next clause outside the symbols");
    }
    for (size_t k = 0; k < p_.symbols.size(); ++k) {
      size_t r = k;
      // Walks unseen records until a chain ends or meets one already marked. A record is marked 1
      // only once, so records shared by several chains are not walked again for each.
      while (state[r] == 0) {
        state[r] = 1;
        int32_t next = p_.symbols[r].next;
        if (next == 0) break;
        r = static_cast<size_t>(next - FirstSymbol);
      }
      // State 1 here means either the chain's last record, whose next is 0, or a return into the
      // chain just walked. Two symbols naming each other as next stop the walk at the first one
      // with its next set, so they are refused.
      if (state[r] == 1 && p_.symbols[r].next != 0)
        return Refuse("the clause chain through symbol " + std::to_string(r + FirstSymbol) + " does not end");
      // Settles the chain as known to end; later walks that run into it stop at state 2 and pass.
      for (r = k; state[r] == 1;) {
        state[r] = 2;
        if (p_.symbols[r].next == 0) break;
        r = static_cast<size_t>(p_.symbols[r].next - FirstSymbol);
      }
    }
    return true;
  }

  // try and retry cells lead from clause to clause; clause selection follows them
  // within one instruction, so a chain that comes back on itself would never end.
  bool ChoiceChains() {
    auto links = [&](int32_t at) {
      uint16_t op = p_.code[static_cast<size_t>(at - 1)].op;
      return op == OP_try || op == OP_retry;
    };
    std::vector<uint8_t> state(p_.code.size() + 1, 0);
    for (int32_t start = 1; start <= codeTop_; ++start) {
      int32_t at = start;
      // A cell that is not try or retry ends the walk and keeps state 0. With a try at 5 leading
      // to 9 and a retry at 9 leading back to 5, both become 1 and the walk stops at 5 in state 1,
      // which is refused.
      while (state[at] == 0 && links(at)) {
        state[at] = 1;
        at = p_.code[static_cast<size_t>(at - 1)].a;
      }
      if (state[at] == 1) return BadInstruction(at, "starts a chain of clauses that does not end");
      for (int32_t c = start; state[c] == 1; c = p_.code[static_cast<size_t>(c - 1)].a) state[c] = 2;
    }
    return true;
  }

  const TEngine& engine_;
  const LoadedProgram& p_;
  std::string& reason_;
  const int32_t codeTop_;
  const int32_t symbolTop_;
};

// Replaces the engine's program; nothing here can fail on a checked program.
void Install(TEngine& engine, LoadedProgram& p) {
  engine.ResetMachine();
  engine.ForgetFactCollection();
  engine.ClearCode(0);
  // Instructions refer to each other by address, so they go into emptied code in file order, index
  // k - 1 at address k.
  for (const Instruction& i : p.code) engine.EmitInstruction(i);
  int32_t n = FirstSymbol;
  for (const Term& t : p.symbols) engine.WriteTerm(n++, t);
  engine.SetSymbolTop(FirstSymbol - 1 + static_cast<int32_t>(p.symbols.size()));
  n = 1;
  for (const std::string& name : p.atoms) engine.StoreAtomName(n++, name);
  n = 1;
  for (const std::string& text : p.numbers) engine.StoreNumberText(n++, text);
  engine.ClearQuotedStrings();
  // Strings carry no number in the file; their order alone ties them to the string operands, so
  // the old ones are cleared first and the new ones created in sequence.
  for (const std::string& text : p.quoted) engine.AppendQuotedText(engine.NewQuotedString(), text);
}

}  // namespace

// Everything before Install works on the local sections and p, and each stage relies on the one
// before: the bytes are split, read into tables, checked, and then measured against this engine's
// limits.
bool LoadCompiledImage(TEngine& engine, const uint8_t* data, size_t size, std::string& reason) {
  CompiledSections sections;
  std::string_view file(reinterpret_cast<const char*>(data), size);
  if (!SplitCompiledFile(file, sections, reason)) return false;
  LoadedProgram p;
  Reader reader(reason);
  if (!reader.Code(sections.part[0], p) || !reader.Symbols(sections.part[1], p) ||
      !reader.Names(sections.part[2], "atom", p.atoms) || !reader.Names(sections.part[3], "number", p.numbers) ||
      !reader.Quoted(sections.part[4], p))
    return false;
  if (!Checker(engine, p, reason).Run()) return false;
  // an engine whose address space is limited holds less than the format allows
  if (static_cast<int64_t>(p.code.size()) + 1 >= engine.Limits.code ||
      static_cast<int64_t>(p.symbols.size()) + FirstSymbol >= engine.Limits.symbols ||
      static_cast<int64_t>(p.atoms.size()) + 1 >= engine.Limits.atoms ||
      static_cast<int64_t>(p.numbers.size()) + 1 >= engine.Limits.numbers) {
    reason = "the program is larger than this engine's stores";
    return false;
  }
  Install(engine, p);
  return true;
}

bool LoadCompiledImage(TEngine& engine, const uint8_t* data, size_t size) {
  std::string reason;
  return LoadCompiledImage(engine, data, size, reason);
}

bool LoadCompiledFile(TEngine& engine, const std::string& path, std::string& reason) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    reason = std::strerror(errno);
    return false;
  }
  try {
    std::string bytes;
    struct stat info;
    if (fstat(fileno(f.get()), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
      bytes.reserve(static_cast<size_t>(info.st_size));  // one buffer, not a doubling series of copies
    char block[65536];
    // fread gives 0 at the end of the file and on an error alike, so ferror has to tell them apart
    // before the bytes are used.
    for (size_t n; (n = std::fread(block, 1, sizeof block, f.get())) > 0;) bytes.append(block, n);
    if (std::ferror(f.get())) {
      reason = std::strerror(errno);
      return false;
    }
    return LoadCompiledImage(engine, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), reason);
  } catch (const std::bad_alloc&) {
    reason = "not enough memory to load it";
    return false;
  }
}

bool LoadCompiledFile(TEngine& engine, const std::string& path) {
  std::string reason;
  return LoadCompiledFile(engine, path, reason);
}

}  // namespace quorvel
