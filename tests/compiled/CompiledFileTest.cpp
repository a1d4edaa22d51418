/*
 * Tests saving a compiled program as bytes and loading it back. The fixture compiles a small
 * program and keeps its file; the tests compare a loaded engine's answers with the source's, check
 * the layout arithmetic, and load damaged files that must be refused without changing the engine.
 * A file is the plain image with its bytes reordered and then substituted, so the helpers undo
 * both steps, edit, and apply them again.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "TestHost.h"
#include "compiled/CompiledFile.h"
#include "compiled/CompiledImage.h"
#include "compiled/FileFormat.h"

namespace quorvel {
namespace {

using testing::Session;

// The clauses bring varied data into the image: mixed-case and quoted texts, a number beyond 32
// bits (12345678901), fractions, nested terms, choices and cuts. The corrupt-file test also looks
// up instructions such as try and call_builtin in their code, so dropping a clause can leave it
// without one.
const std::vector<std::string> Program = {
    "parent(tom, bob).",
    "parent(bob, ann).",
    "parent(bob, 'Liz').",
    "grandparent(X, Z) :- parent(X, Y), parent(Y, Z).",
    "text(\"double\", 'single', 'Mixed Case', \"with \"\"quote\"\"\").",
    "num(1).",
    "num(-2.5).",
    "num(12345678901).",
    "num(0.000125).",
    "shape([a, [b, c], f(x, Y, Y), (1, 2), []]).",
    "sum(X, Y) :- Y is X * 2 + 1.",
    "pick(X) :- num(X), X > 0, !.",
    "either(X) :- (X = 1 ; X = 2), not(X = 2).",
    "ite(X, R) :- (X > 0 -> R = pos ; R = neg).",
    "walk([], 0).",
    "walk([_|T], N) :- walk(T, M), N is M + 1.",
};
// The answers are not written down here; they are compared between two engines. The last two
// queries probe letter case and the kind of quote, which a load must preserve.
const std::vector<std::string> Queries = {
    "?- grandparent(tom, W).", "?- text(A, B, C, D).", "?- num(N).", "?- shape(S).",
    "?- sum(4, Y).", "?- pick(X).", "?- either(X).", "?- ite(-1, R).",
    "?- walk([a, b, c], N).", "?- text(\"DOUBLE\", 'SINGLE', _, _).", "?- text(_, \"single\", _, _).",
};

// The answers of every query, one session's output.
std::string Answers(Session& s) {
  // Without this the output of earlier typing would be part of the result, and two calls on one
  // session would differ.
  s.host.output.clear();
  for (const auto& q : Queries) s.Type(q);
  return s.host.output;
}

// Uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// that returns a string.
std::string ImageOf(Session& s) {
  std::string bytes, reason;
  EXPECT_TRUE(BuildCompiledImage(s.engine, bytes, reason)) << reason;
  return bytes;
}

bool Load(Session& s, const std::string& bytes, std::string* reason = nullptr) {
  std::string why;
  bool ok = LoadCompiledImage(s.engine, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), why);
  if (reason) *reason = why;
  return ok;
}

// The plain image of a file, and back.
std::string Plain(const std::string& file) {
  // The order is undone first although Scrambled substitutes last. That works as long as a byte is
  // substituted alike wherever it stands. SubstituteBytes is its own inverse, so the same call
  // serves both directions.
  std::string image = RestoreOrder(file);
  SubstituteBytes(image);
  return image;
}
std::string Scrambled(const std::string& image) {
  std::string file = ReorderBytes(image);
  SubstituteBytes(file);
  return file;
}

TEST(CompiledBytes, IntegersAndScramblingRoundTrip) {
  for (int32_t v : {0, 1, -1, 32767, -32768, INT32_MAX, INT32_MIN, 0x12345678}) {
    EXPECT_EQ(Int32OfBytes(BytesOfInt32(v), 0), v);
    // Only values that fit 16 bits can survive the shorter form.
    if (v >= -32768 && v <= 32767) {
      EXPECT_EQ(Int16OfBytes(BytesOfInt16(v), 0), v);
    }
  }
  // The lowest byte comes first.
  EXPECT_EQ(BytesOfInt32(0x01020304), std::string("\x04\x03\x02\x01", 4));
  for (size_t n = 0; n < 40; ++n) {
    std::string s;
    for (size_t k = 0; k < n; ++k) s += static_cast<char>('a' + k % 26 + (k / 26));
    std::string r = ReorderBytes(s);
    EXPECT_EQ(RestoreOrder(r), s);
    // Shorter strings may come back in the same order, so a change is demanded only from three
    // bytes on.
    if (n >= 3) {
      EXPECT_NE(r, s);
    }
  }
  std::string all;
  for (int v = 0; v < 256; ++v) all += static_cast<char>(v);
  std::string once = all;
  SubstituteBytes(once);
  EXPECT_NE(once, all);
  std::string sorted = once;
  // Compared as unsigned, because where char is signed the bytes from 128 up would sort before 0
  // and never match the order of `all`.
  std::sort(sorted.begin(), sorted.end(), [](char a, char b) { return uint8_t(a) < uint8_t(b); });
  EXPECT_EQ(sorted, all);  // one-to-one
  SubstituteBytes(once);
  EXPECT_EQ(once, all);
}

class CompiledFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source.Type(Program);
    // The streamed part is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    ASSERT_TRUE(source.host.compileErrors.empty()) << source.host.compileErrors.front();
    file = ImageOf(source);
  }
  Session source;
  std::string file;
};

TEST_F(CompiledFileTest, LoadedProgramAnswersAsTheSourceAndWritesTheSameBytes) {
  std::string expected = Answers(source);
  Session loaded;
  ASSERT_TRUE(Load(loaded, file));
  EXPECT_EQ(Answers(loaded), expected);
  EXPECT_TRUE(loaded.host.runErrors.empty());

  // Written again from the loaded engine: the same image after the header's date and time.
  std::string again = Plain(ImageOf(loaded)), first = Plain(ImageOf(source));
  // Sizes are compared first so that a difference in length is reported as such before the
  // contents are.
  ASSERT_EQ(again.size(), first.size());
  EXPECT_EQ(again.substr(CompiledHeaderSize), first.substr(CompiledHeaderSize));
  EXPECT_EQ(first.compare(0, CompiledFileTitle.size() + 2, std::string(CompiledFileTitle) + "  "), 0);
}

TEST_F(CompiledFileTest, LengthsFollowTheLayout) {
  std::string image = Plain(file);
  // The length a stands at 304 and its block at 308; the length b follows that block, and b bytes
  // follow b. The total is 308 + a + 4 + b, or 312 + a + b.
  int64_t a = Int32OfBytes(image, 304), b = Int32OfBytes(image, static_cast<size_t>(308 + a));
  EXPECT_EQ(static_cast<int64_t>(file.size()), 312 + a + b);
  // Five 4-byte lengths make 20, the code section takes 8 bytes per instruction plus a 4-byte top,
  // and 8 bytes remain. A program of 100 instructions gives 20 + 804 + 8 = 832.
  EXPECT_EQ(a, 20 + (8 * int64_t{source.engine.GetCodeTop()} + 4) + 8);
  EXPECT_EQ(Int16OfBytes(image, 300), 1);
  EXPECT_EQ(Int16OfBytes(image, 302), 0);

  // An engine without a program still gives a loadable file: the quoted part is then just its
  // count, four zero bytes.
  Session empty;
  CompiledSections sections;
  std::string reason;
  ASSERT_TRUE(BuildCompiledSections(empty.engine, sections, reason));
  EXPECT_EQ(sections.part[4], BytesOfInt32(0));  // no quoted strings
  Session loaded;
  ASSERT_TRUE(Load(loaded, ImageOf(empty)));
  EXPECT_EQ(loaded.engine.QuotedCount(), 0);
  EXPECT_EQ(loaded.engine.GetCodeTop(), 0);
}

TEST_F(CompiledFileTest, TrailingBlanksOfANameAreLost) {
  Session s;
  // Atoms keep their numbers across a load, so the number from the writing engine finds the name
  // in the loaded one.
  int32_t atom = s.engine.InternAtom("ab  ");
  Session loaded;
  ASSERT_TRUE(Load(loaded, ImageOf(s)));
  EXPECT_EQ(loaded.engine.AtomName(atom), "ab");
}

TEST_F(CompiledFileTest, LoadReplacesTheProgramThere) {
  Session s;
  // Gives the session a program and strings of its own. A load that added to them instead of
  // replacing them would leave the counts compared below too high.
  s.Type({"old(1).", "q(\"a\", \"b\", \"c\", \"d\", \"e\")."});
  ASSERT_TRUE(Load(s, file));
  EXPECT_EQ(s.engine.QuotedCount(), source.engine.QuotedCount());
  EXPECT_EQ(s.engine.SymbolTop(), source.engine.SymbolTop());
  s.host.output.clear();
  s.Type("?- old(X).");
  EXPECT_EQ(s.host.output, "\n** no\n");
  EXPECT_EQ(Answers(s), Answers(source));
}

// The file after `edit` changed its plain sections.
std::string WithSections(Session& s, const std::function<void(CompiledSections&)>& edit) {
  CompiledSections sections;
  std::string reason;
  EXPECT_TRUE(BuildCompiledSections(s.engine, sections, reason));
  // The edit comes before assembly, so the damage sits in the contents of a section and the file
  // around it is built in the usual way.
  edit(sections);
  return AssembleCompiledFile(sections, "");
}

// The file after `edit` changed its plain image.
std::string WithImage(const std::string& file, const std::function<void(std::string&)>& edit) {
  std::string image = Plain(file);
  edit(image);
  return Scrambled(image);
}

// The file after `edit` changed the index block: the five lengths are at 0-9 and 14-23, around a filler.
std::string WithIndex(const std::string& file, const std::function<void(std::string&)>& edit) {
  return WithImage(file, [&](std::string& image) {
    size_t a = static_cast<size_t>(Int32OfBytes(image, 304));
    // Inside the plain image the index block is reordered once more on its own, so it needs a
    // second RestoreOrder before the edit and ReorderBytes after it. An edit must keep the block's
    // size, since the length at 304 is not updated.
    std::string index = RestoreOrder(image.substr(308, a));
    edit(index);
    image.replace(308, a, ReorderBytes(index));
  });
}

// Overwrites in place, so the size stays the same as long as four bytes remain from `at` on. An
// `at` past the end throws.
void Put32(std::string& s, size_t at, int32_t v) { s.replace(at, 4, BytesOfInt32(v)); }

// Instruction k (1-based) of the code section.
void SetInstruction(CompiledSections& s, size_t k, uint16_t op, int32_t a, uint16_t b) {
  // A record is the operation code in 2 bytes, a in 4 and b in 2, together 8. Instruction 3
  // therefore starts at byte 16.
  std::string record = BytesOfInt16(op) + BytesOfInt32(a) + BytesOfInt16(b);
  s.part[0].replace((k - 1) * CompiledCodeRecord, CompiledCodeRecord, record);
}

// The first instruction with this operation code.
size_t Find(Session& s, uint16_t op) {
  for (int32_t at = 1; at <= s.engine.GetCodeTop(); ++at)
    if (s.engine.ReadInstruction(at).op == op) return static_cast<size_t>(at);
  // Records the failure but returns a usable address, so the caller can still build its cases.
  ADD_FAILURE() << "no instruction " << op;
  return 1;
}

// Loads every damaged file into the session that holds the good program. A load that changed the
// engine before noticing the damage would show up in the tops, the counts or the answers.
TEST_F(CompiledFileTest, CorruptFilesAreRefusedAndTheProgramStays) {
  Session& src = source;
  const int32_t codeTop = src.engine.GetCodeTop();
  // Symbols are numbered from FirstSymbol, so symbolCount + FirstSymbol is one past the top and
  // serves as a link that is just out of range.
  const int32_t symbolCount = src.engine.SymbolTop() - FirstSymbol + 1;
  // Found by operation code, so the cases do not depend on where the compiler puts these
  // instructions.
  const size_t call = Find(src, OP_call), getConst = Find(src, OP_get_constant),
               putValue = Find(src, OP_put_value), builtin = Find(src, OP_call_builtin),
               alloc = Find(src, OP_allocate), jump = Find(src, OP_jump), tryCell = Find(src, OP_try);
  auto code = [&](size_t k, uint16_t op, int32_t a, uint16_t b) {
    return WithSections(src, [=](CompiledSections& s) { SetInstruction(s, k, op, a, b); });
  };
  // Records count from 0 here, so record 0 belongs to symbol FirstSymbol. By the case names,
  // offset 36 holds the code address and offset 40 the next clause.
  auto symbolField = [&](size_t record, size_t offset, int32_t v) {
    return WithSections(src, [=](CompiledSections& s) {
      Put32(s.part[1], record * CompiledSymbolRecord + offset, v);
    });
  };
  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string big(6 << 20, '\0');
  for (char& c : big) c = static_cast<char>(random());

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"last byte cut off", file.substr(0, file.size() - 1)},
      {"one byte added", file + "x"},
      {"only the header", file.substr(0, 311)},
      {"many megabytes of noise", big},
      {"index length negative", WithImage(file, [](std::string& i) { Put32(i, 304, -8); })},
      {"index length huge", WithImage(file, [](std::string& i) { Put32(i, 304, INT32_MAX); })},
      {"table length off by one", WithImage(file, [](std::string& i) {
         // The length b stands right behind the index block. Raising it by one makes it disagree
         // with the bytes that follow.
         size_t at = 308 + static_cast<size_t>(Int32OfBytes(i, 304));
         Put32(i, at, Int32OfBytes(i, at) + 1);
       })},
      {"section lengths overflow", WithIndex(file, [](std::string& x) {
         // The three add up to 6442450941, more than 32 bits hold, so a sum kept in 32 bits would
         // wrap and could look plausible.
         for (size_t at : {4, 16, 20}) Put32(x, at, INT32_MAX);
       })},
      {"section length negative", WithIndex(file, [](std::string& x) { Put32(x, 16, -4); })},
      {"code length not the first length", WithIndex(file, [](std::string& x) { Put32(x, 0, 12); })},
      {"code not whole records", WithSections(src, [](CompiledSections& s) { s.part[0].insert(0, "abc"); })},
      {"code top wrong", WithSections(src, [&](CompiledSections& s) { Put32(s.part[0], s.part[0].size() - 4, codeTop + 1); })},
      {"symbol top wrong", WithSections(src, [](CompiledSections& s) { Put32(s.part[1], s.part[1].size() - 4, 11); })},
      {"atom count wrong", WithSections(src, [](CompiledSections& s) { Put32(s.part[2], s.part[2].size() - 4, -1); })},
      {"number records cut", WithSections(src, [](CompiledSections& s) { s.part[3].erase(0, 1); })},
      {"quoted length negative", WithSections(src, [](CompiledSections& s) { Put32(s.part[4], 4, -1); })},
      {"quoted length past the end", WithSections(src, [](CompiledSections& s) { Put32(s.part[4], 4, 1 << 30); })},
      {"quoted length cut off", WithSections(src, [](CompiledSections& s) {
         // Announces two strings, gives the first as "a", and then ends after two of the four
         // bytes of the second length. The explicit size 2 keeps the zero byte, at which a plain
         // literal would end.
         s.part[4] = BytesOfInt32(2) + BytesOfInt32(1) + "a" + std::string("\x01\x00", 2);
       })},
      {"unknown operation code", code(call, 13, 0, 0)},
      {"operation code zero", code(call, 0, 0, 0)},
      {"register 0", code(putValue, OP_put_value, 0, 1)},
      {"register 256", code(putValue, OP_put_value, 1, 256)},
      {"atom past the table", code(getConst, OP_get_constant, src.engine.AtomCount() + 1, 1)},
      {"number past the table", code(getConst, OP_get_number, src.engine.NumberCount() + 1, 1)},
      {"string past the table", code(getConst, OP_put_dstring, src.engine.QuotedCount() + 1, 1)},
      {"symbol past the top", code(call, OP_call, src.engine.SymbolTop() + 1, 0)},
      {"symbol below the first", code(call, OP_call, 11, 0)},
      {"address past the code", code(jump, OP_jump, codeTop + 1, 0)},
      {"unknown built-in", code(builtin, OP_call_builtin, 250, 2)},
      {"built-in with the wrong arity", code(builtin, OP_call_builtin, 100, 7)},
      {"too many permanent variables", code(alloc, OP_allocate, 0, 300)},
      {"choice cell leading to itself", code(tryCell, OP_try, static_cast<int32_t>(tryCell), 0)},
      {"code address past the code", symbolField(0, 36, codeTop + 1)},
      {"next clause past the top", symbolField(0, 40, symbolCount + FirstSymbol)},
      {"next clause to itself", symbolField(0, 40, FirstSymbol)},
      {"clause chain in a ring", WithSections(src, [&](CompiledSections& s) {
         // Two symbols that lead to each other. A check that merely compares a link with its own
         // symbol would miss this ring, and following the chain would not end.
         Put32(s.part[1], 0 * CompiledSymbolRecord + 40, FirstSymbol + 1);
         Put32(s.part[1], 1 * CompiledSymbolRecord + 40, FirstSymbol);
       })},
  };
  const std::string before = Answers(src);
  const int32_t quotedBefore = src.engine.QuotedCount();
  // The state is checked after each file, so a failure names the case that changed the engine.
  for (const auto& [name, bytes] : cases) {
    std::string reason;
    EXPECT_FALSE(Load(src, bytes, &reason)) << name;
    EXPECT_FALSE(reason.empty()) << name;
    EXPECT_EQ(src.engine.GetCodeTop(), codeTop) << name;
    EXPECT_EQ(src.engine.QuotedCount(), quotedBefore) << name;
  }
  EXPECT_EQ(Answers(src), before);
  EXPECT_TRUE(Load(src, file));  // the fixture's edits alone make a file refused
}

TEST_F(CompiledFileTest, WriteReplacesWholeFilesOnly) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("quorvel-compiled-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "app.Prolog").string(), reason;
  ASSERT_TRUE(WriteCompiledFile(source.engine, path, reason)) << reason;
  Session loaded;
  ASSERT_TRUE(LoadCompiledFile(loaded.engine, path, reason)) << reason;
  EXPECT_EQ(Answers(loaded), Answers(source));

  // A target that cannot be replaced: false, the reason, and nothing left beside it.
  std::string blocked = (dir / "blocked.Prolog").string();
  // A directory with something in it stands at the target path, so a file cannot take its place.
  std::filesystem::create_directories(std::filesystem::path(blocked) / "inside");
  EXPECT_FALSE(WriteCompiledFile(source.engine, blocked, reason));
  EXPECT_FALSE(reason.empty());
  // Here the parent directory does not exist, so there is nowhere to write.
  EXPECT_FALSE(WriteCompiledFile(source.engine, (dir / "none" / "x.Prolog").string(), reason));
  // A partly written file left behind by a failed write would be a third entry.
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 2);  // app.Prolog and blocked.Prolog
  EXPECT_FALSE(LoadCompiledFile(loaded.engine, (dir / "absent.Prolog").string(), reason));
  EXPECT_FALSE(reason.empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorvel
