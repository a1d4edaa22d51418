/*
 * Lays the five program sections out as one scrambled byte string and takes such a string apart
 * again. Assembling puts the section lengths and the code section into an index block, appends the
 * other four sections and scrambles the whole; splitting undoes this from the outside in and tests
 * the stored lengths against the real sizes as it goes. Both directions share the filler constants
 * and the fixed offsets, so a change to one needs the matching change in the other.
 */
#include "CompiledImage.h"

#include <cstdint>

#include "FileFormat.h"

namespace quorvel {

namespace {
// The two words inserted into the index block; the reader skips them.
constexpr int32_t FirstFiller = 0x3176514E;
constexpr int32_t SecondFiller = 0x6E726F56;
constexpr size_t LengthsSize = 20;
constexpr size_t FillerAfter = 10;  // the second filler follows this many bytes
// Five lengths, the code section's 4-byte trailer and the two fillers make 32 bytes, which is what
// a program without code needs.
constexpr size_t SmallestIndex = LengthsSize + 4 + 8;
}  // namespace

std::string AssembleCompiledFile(const CompiledSections& sections, std::string_view dateTime) {
  std::string list;
  for (const std::string& part : sections.part) AppendBytesOfInt32(list, static_cast<int32_t>(part.size()));
  list += ReorderBytes(sections.part[0]);
  // The middle is taken before either filler is in: a 32-byte list gets the first filler at 16,
  // then the second at 10, and ends with 40 bytes.
  list.insert(list.size() / 2, BytesOfInt32(FirstFiller));
  list.insert(FillerAfter, BytesOfInt32(SecondFiller));
  std::string index = ReorderBytes(list);

  size_t tableSize = 0;
  for (size_t i = 1; i < sections.part.size(); ++i) tableSize += sections.part[i].size();

  std::string image;
  image.reserve(CompiledFixedSize + index.size() + tableSize);
  image += CompiledFileTitle;
  image += "  ";
  image += dateTime;
  image += "  ";
  if (image.size() < CompiledHeaderSize) image.resize(CompiledHeaderSize, '\0');
  AppendBytesOfInt16(image, 1);
  AppendBytesOfInt16(image, 0);
  AppendBytesOfInt32(image, static_cast<int32_t>(index.size()));
  image += index;
  AppendBytesOfInt32(image, static_cast<int32_t>(tableSize));
  for (size_t i = 1; i < sections.part.size(); ++i) image += sections.part[i];

  std::string file = ReorderBytes(image);
  SubstituteBytes(file);
  return file;
}

bool SplitCompiledFile(std::string_view file, CompiledSections& sections, std::string& reason) {
  auto refuse = [&](const char* why) {
    reason = why;
    return false;
  };
  if (file.size() < CompiledFixedSize) return refuse("the file is too short");
  std::string image = RestoreOrder(file);
  SubstituteBytes(image);

  const int64_t size = static_cast<int64_t>(image.size());
  // The sums are 64-bit, so a large stored length cannot wrap past the tests, and this length has
  // to pass before it may locate the next one.
  const int64_t a = Int32OfBytes(image, 304);
  if (a < 0 || 308 + a + 4 > size) return refuse("the index block's length does not fit the file");
  const int64_t b = Int32OfBytes(image, static_cast<size_t>(308 + a));
  if (b < 0 || 312 + a + b != size) return refuse("the block lengths do not match the file size");
  if (a < static_cast<int64_t>(SmallestIndex)) return refuse("the index block is too short");

  std::string index = RestoreOrder(std::string_view(image).substr(308, static_cast<size_t>(a)));
  // The fillers come out in the opposite order to how they went in: 40 bytes shrink to 36, and (36
  // - 4) / 2 finds the first filler at 16 again.
  index.erase(FillerAfter, 4);
  index.erase((index.size() - 4) / 2, 4);

  int64_t length[5];
  for (int i = 0; i < 5; ++i) {
    length[i] = Int32OfBytes(index, 4 * static_cast<size_t>(i));
    if (length[i] < 0) return refuse("a section length is negative");
  }
  if (length[1] + length[2] + length[3] + length[4] != b)
    return refuse("the section lengths do not add up to the table block");
  if (static_cast<int64_t>(index.size()) - static_cast<int64_t>(LengthsSize) != length[0])
    return refuse("the code section's length does not match");

  sections.part[0] = RestoreOrder(std::string_view(index).substr(LengthsSize));
  size_t at = static_cast<size_t>(312 + a);
  for (int i = 1; i < 5; ++i) {
    sections.part[i] = image.substr(at, static_cast<size_t>(length[i]));
    at += static_cast<size_t>(length[i]);
  }
  return true;
}

}  // namespace quorvel
