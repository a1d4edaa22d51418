#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quorvel {

class TEngine;

// The level identifier and the link identifier of the level being converted.
struct TDNA {
  std::string level;
  std::string link;
};

// Node identifiers: a letter a..y and 15 hexadecimal digits. Seeded from the clock
// unless a test seeds it.
class TNodeIds {
 public:
  TNodeIds();
  explicit TNodeIds(uint32_t seed);
  std::string Next();

 private:
  uint32_t Draw(uint32_t low, uint32_t high);  // in [low, high)
  std::mt19937 random_;
  bool fromClock_ = true;
  uint64_t draws_ = 0;
};

// XML-like text into Prolog facts, one predicate per level of the document.
class TXmlConverter {
 public:
  explicit TXmlConverter(TNodeIds& ids) : ids_(ids) {}

  // The facts (separated by CR LF) and the top level's identifier.
  std::string XmlToFacts(const std::string& text, std::string& topLevel);
  std::vector<std::string> TokenizeXml(const std::string& text);
  std::vector<std::string> TokenizeTag(const std::string& tag);

  std::string ErrorText;            // the last error recorded
  std::vector<std::string> Errors;  // every error recorded, in order

 private:
  void Record(const std::string& message);
  // The script element at the start of `text`: its tokens; *used gets its length. False on error.
  bool SplitScript(const std::string& text, std::vector<std::string>& tokens, size_t* used);
  void ConvertNodes(const std::vector<std::string>& tokens, TDNA dna, std::vector<std::string>& facts);

  TNodeIds& ids_;
};

// Facts text cut at its line breaks into lines that end with CR LF.
std::vector<std::string> FactLines(const std::string& facts);
// Registers the web service's built-ins (the depot, loadXML2Prolog/3, doit1..doit5); the engine's host must be a TPcom.
void RegisterWebBuiltins(TEngine& engine);

}  // namespace quorvel
