// Writing the distribution file from the engine's stores.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "CompiledFile.h"
#include "CompiledImage.h"
#include "FileFormat.h"

namespace quorvel {

namespace {

// A name longer than the field keeps its first 32 bytes; a shorter one is filled up, so a 3-byte
// name is followed by 29 padding bytes.
void AppendName(std::string& out, const std::string& name) {
  size_t n = std::min(name.size(), CompiledNameSize);
  out.append(name, 0, n);
  out.append(CompiledNameSize - n, CompiledPadding);
}

// Gives local time in the locale's own date and time form. strftime returns 0 when the text does
// not fit, which makes the result empty.
std::string DateTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  size_t n = std::strftime(text, sizeof text, "%x %X", &local);
  return std::string(text, n);
}

}  // namespace

// Writes the layout that Reader in the loader expects, so field order and widths must change in
// both places together. On false the sections are only partly filled and must not be used.
bool BuildCompiledSections(TEngine& engine, CompiledSections& s, std::string& reason) {
  std::string& code = s.part[0];
  const int32_t codeTop = engine.GetCodeTop();
  code.reserve(CompiledCodeRecord * static_cast<size_t>(codeTop) + 4);
  for (int32_t at = 1; at <= codeTop; ++at) {
    Instruction i = engine.ReadInstruction(at);
    AppendBytesOfInt16(code, i.op);
    AppendBytesOfInt32(code, i.a);
    AppendBytesOfInt16(code, i.b);
  }
  AppendBytesOfInt32(code, codeTop);

  std::string& symbols = s.part[1];
  const int32_t symbolTop = engine.SymbolTop();
  symbols.reserve(CompiledSymbolRecord * static_cast<size_t>(symbolTop - FirstSymbol + 1) + 4);
  for (int32_t n = FirstSymbol; n <= symbolTop; ++n) {
    const Term& t = engine.ReadTerm(n);
    // AppendBytesOfInt16 keeps only the low 16 bits, so a clause number of 40000 would be read
    // back as -25536. Such a program is refused instead.
    if (!std::in_range<int16_t>(t.clause) || !std::in_range<uint16_t>(t.arity)) {
      reason = "the clause numbers of " + t.name + "/" + std::to_string(t.arity) +
               " do not fit a compiled program file";
      return false;
    }
    AppendName(symbols, t.name);
    AppendBytesOfInt16(symbols, t.arity);
    AppendBytesOfInt16(symbols, t.clause);
    AppendBytesOfInt32(symbols, t.code);
    AppendBytesOfInt32(symbols, t.next);
  }
  AppendBytesOfInt32(symbols, symbolTop);

  std::string& atoms = s.part[2];
  atoms.reserve(CompiledNameSize * static_cast<size_t>(engine.AtomCount()) + 4);
  for (int32_t n = 1; n <= engine.AtomCount(); ++n) AppendName(atoms, engine.AtomName(n));
  AppendBytesOfInt32(atoms, engine.AtomCount());

  std::string& numbers = s.part[3];
  numbers.reserve(CompiledNameSize * static_cast<size_t>(engine.NumberCount()) + 4);
  for (int32_t n = 1; n <= engine.NumberCount(); ++n) AppendName(numbers, engine.NumberText(n));
  AppendBytesOfInt32(numbers, engine.NumberCount());

  // The count stands in front here and there is no trailer, because records of varying length
  // cannot be counted from the section's size.
  std::string& quoted = s.part[4];
  AppendBytesOfInt32(quoted, engine.QuotedCount());
  for (int32_t n = 1; n <= engine.QuotedCount(); ++n) {
    std::string text = engine.QuotedText(n);
    AppendBytesOfInt32(quoted, static_cast<int32_t>(text.size()));
    quoted += text;
  }

  for (const std::string& part : s.part) {
    // Section lengths are stored as int32. The bound of 1073741823 bytes also leaves room for the
    // 28 bytes that the index block adds to the code section.
    if (part.size() > static_cast<size_t>(INT32_MAX) / 2) {
      reason = "the program is too large for a compiled program file";
      return false;
    }
  }
  return true;
}

namespace {

// Every byte to fd in blocks; false on the first short or failed write.
bool WriteAll(int fd, const std::string& bytes) {
  constexpr size_t Block = 2048;
  for (size_t at = 0; at < bytes.size();) {
    size_t n = std::min(Block, bytes.size() - at);
    // A partial write is not a failure: the next round goes on after the last byte written. An
    // interrupted call is repeated from the same place.
    ssize_t written = ::write(fd, bytes.data() + at, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

bool BuildCompiledImage(TEngine& engine, std::string& bytes, std::string& reason) {
  CompiledSections sections;
  if (!BuildCompiledSections(engine, sections, reason)) return false;
  bytes = AssembleCompiledFile(sections, DateTimeText());
  return true;
}

bool WriteCompiledFile(TEngine& engine, const std::string& path, std::string& reason) {
  std::string bytes;
  // The bytes are complete before any file is created, so a program that does not fit the format
  // leaves nothing on disk.
  if (!BuildCompiledImage(engine, bytes, reason)) return false;

  // A new file in the target's directory, so the rename cannot cross file systems;
  // open() applies the user's umask as for any file the user creates.
  std::string temp;
  int fd = -1;
  // O_EXCL makes open fail when the name is taken, so an existing file is never overwritten. Only
  // that failure leads to the next suffix, from 0 up to 99; any other error ends the loop.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    reason = std::string("cannot create a file beside it: ") + std::strerror(errno);
    return false;
  }
  // The data is flushed before the rename, so the final name does not come to stand for bytes that
  // are still unwritten.
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // errno is saved here because close and unlink may change it before the reason is made.
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    reason = std::strerror(error);
  }
  return ok;
}

bool WriteCompiledFile(TEngine& engine, const std::string& path) {
  std::string reason;
  return WriteCompiledFile(engine, path, reason);
}

}  // namespace quorvel
