/*
 * Converts XML text into Prolog facts and supplies the built-ins that load such files and save
 * collected output. TokenizeXml cuts the text into tags and text, ConvertNodes pairs the tags and
 * emits one fact per node, and LoadXML2Prolog hands the resulting lines to the component to
 * compile. Markup errors are recorded in the converter while conversion keeps what it can. The
 * depot built-ins work through state in the component: bringUpDepot opens a depot under a key, and
 * dumpDepot2File closes it and writes its text if the key agrees.
 */
#include "ConvertXMLUnit.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "PrologClassUnit.h"
#include "WebMessages.h"
#include "builtins/BuiltinFamilies.h"

namespace quorvel {

namespace {

// Control characters count as blank too. The unsigned cast keeps bytes from 0x80 up, such as those
// of UTF-8 text, from passing as blanks.
bool Blank(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

// `at` must not exceed the text's size, as the unsigned subtraction would wrap.
bool StartsWithText(const std::string& text, size_t at, const std::string& prefix) {
  return text.size() - at >= prefix.size() && SameIgnoringCase(text.substr(at, prefix.size()), prefix);
}

size_t FindText(const std::string& text, size_t from, const std::string& wanted) {
  for (size_t i = from; i + wanted.size() <= text.size(); ++i)
    if (StartsWithText(text, i, wanted)) return i;
  return std::string::npos;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Doubling is how a quote is written inside quoted Prolog text: it's becomes it''s.
std::string Doubled(const std::string& text, char quote) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == quote) out += c;
  }
  return out;
}

std::string Quoted(const std::string& text) { return "'" + Doubled(text, '\'') + "'"; }

// A value between double quotes whose inner quotes are all paired reads back as one text.
bool WellFormedDouble(const std::string& v) {
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return false;
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    if (v[i] != '"') continue;
    // A quote just before the closing one has no partner: "a"" fails here, while "a""b" passes.
    if (i + 2 >= v.size() || v[i + 1] != '"') return false;
    ++i;
  }
  return true;
}

// Gives a double-quoted Prolog text for any token. abc becomes "abc", a value with an opening
// quote but no closing one becomes "", and an odd number of quotes after wrapping also gives "".
// With an even number, the inner quotes are doubled: a"b"c becomes "a""b""c".
std::string AttributeValue(const std::string& v) {
  std::string r;
  if (!v.empty() && v.front() == '"' && v.back() == '"') {
    r = v;
  } else if (!v.empty() && v.front() == '"') {
    r = "\"\"";
  } else {
    r = "\"" + v + (EndsWith(v, "\"") ? "" : "\"");
    size_t quotes = 0;
    for (char c : r) quotes += c == '"';
    if (quotes % 2 != 0) r = "\"\"";
  }
  // the fact must read back as written: an unpaired inner quote would end the text early
  if (!WellFormedDouble(r)) r = "\"" + Doubled(r.size() >= 2 ? r.substr(1, r.size() - 2) : r, '"') + "\"";
  return r;
}

// The level is the predicate name and the link its first argument. Only `data` is quoted here;
// attributes and kind must arrive as valid Prolog terms.
std::string EmitFact(const TDNA& dna, const std::string& data, const std::string& attributes, const std::string& kind) {
  return dna.level + "(" + dna.link + "," + Quoted(data) + "," + attributes + "," + kind + ").";
}

}  // namespace

// ---- identifiers

TNodeIds::TNodeIds() = default;

// With a seed the clock stays out of it, so the same seed repeats the same identifiers.
TNodeIds::TNodeIds(uint32_t seed) : random_(seed), fromClock_(false) {}

uint32_t TNodeIds::Draw(uint32_t low, uint32_t high) {
  if (fromClock_) {
    // reseeded from the clock before each number; the count keeps two draws in one tick apart
    uint64_t now = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    random_.seed(static_cast<uint32_t>(now ^ (now >> 32) ^ (++draws_ * 0x9E3779B9u)));
  }
  // `high` itself is never drawn, since the distribution includes both of its ends.
  return std::uniform_int_distribution<uint32_t>(low, high - 1)(random_);
}

// Builds 16 characters: a letter from a to y, then 8 and 7 hex digits. The lower-case letter lets
// the result stand unquoted as a Prolog predicate name. The lower bounds keep leading digits
// non-zero and the upper bounds keep the widths fixed.
std::string TNodeIds::Next() {
  uint32_t first = Draw(0x10000008u, 0x7FFFFFFFu);
  uint32_t second = Draw(0x1234567u, 0xFFFFFF7u);
  char text[20];
  std::snprintf(text, sizeof text, "%c%08x%07x", static_cast<char>('a' + random_() % 25), first, second);
  return text;
}

// ---- tokenising

void TXmlConverter::Record(const std::string& message) {
  // ErrorText has just the latest message, while Errors gathers them in order.
  ErrorText = message;
  Errors.push_back(message);
}

// Splits one tag, so <a href="x y"/> gives <, a, href, =, "x y", / and >. An empty token closes
// the list, and callers here filter blank ones out.
std::vector<std::string> TXmlConverter::TokenizeTag(const std::string& source) {
  const std::string tag = source + "    ";
  const size_t n = tag.size();
  std::vector<std::string> tokens;
  std::string pending;
  auto end = [&] {
    if (!Blank(pending)) tokens.push_back(pending);
    pending.clear();
  };
  auto isAlnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  for (size_t i = 0; i < n; ++i) {
    const char c = tag[i];
    if (static_cast<unsigned char>(c) <= ' ') {
      end();
    } else if (c == '=' || c == '/' || c == '<' || c == '>') {
      end();
      tokens.emplace_back(1, c);
    } else if (c == '!' || c == '?') {
      end();
      // Starts a new token and lets more characters join it, which keeps !-- and !DOCTYPE whole
      // and separates the ? that ends a processing instruction.
      pending = c;
    } else if (c == '"' || c == '\'') {
      // A quote right after a letter or digit belongs to the word, as in don't, and opens no
      // quoted value.
      if (!pending.empty() && isAlnum(pending.back())) {
        pending += c;
        continue;
      }
      end();
      const char other = c == '"' ? '\'' : '"';
      std::string quoted(1, c);
      size_t j = i + 1;
      for (; j < n; ++j) {
        quoted += tag[j];
        if (tag[j] != c) continue;
        if (tag[j - 1] == '\\') continue;
        // A quote standing between two of the other kind is content: in 'a "'" b' the middle one
        // does not close the value.
        if (tag[j - 1] == other && j + 1 < n && tag[j + 1] == other) continue;
        break;
      }
      i = j;
      tokens.push_back(quoted);
    } else if (c == '[') {
      pending += c;
      int depth = 1;
      // Collects a bracketed section, nested brackets included, as one token. The scan stops at
      // ">" even when brackets are still open, which is then recorded.
      size_t j = i + 1;
      for (; j < n && depth > 0 && tag[j] != '>'; ++j) {
        depth += tag[j] == '[' ? 1 : tag[j] == ']' ? -1 : 0;
        pending += tag[j];
      }
      if (depth != 0) Record("bracket [ and ] are not well formed");
      // Steps back one so that the outer loop still sees the character that stopped the scan, such
      // as the ">".
      i = j - 1;
      tokens.push_back(pending);
      pending.clear();
    } else {
      pending += c;
      pending = TrimControls(pending);
    }
  }
  end();
  tokens.emplace_back();
  return tokens;
}

// Keeps a script body as a single token, because the < and > in it are not markup. On success
// `used` counts the characters through the closing tag's ">"; on failure it is left untouched and
// a message is recorded.
bool TXmlConverter::SplitScript(const std::string& text, std::vector<std::string>& tokens, size_t* used) {
  if (!StartsWithText(text, 0, "<script")) {
    Record("It should start with <script>.");
    return false;
  }
  size_t from = 7;
  while (from < text.size() && text[from] == ' ') ++from;
  size_t close = text.find('>', from);
  // 7 and 8 here are the lengths of "<script" and "</script". A missing ">" makes the end tag
  // count as missing too.
  size_t endTag = close == std::string::npos ? close : FindText(text, close + 1, "</script");
  if (endTag == std::string::npos) {
    Record("</script> tag not found or incorrect");
    return false;
  }
  size_t after = endTag + 8;
  while (after < text.size() && text[after] == ' ') ++after;
  if (after >= text.size() || text[after] != '>') {
    Record("< and > mis-match");
    return false;
  }
  auto addTag = [&](const std::string& t) {
    for (std::string& token : TokenizeTag(t))
      if (!Blank(token)) tokens.push_back(std::move(token));
  };
  // Rebuilt with one blank after the name, so the opening tag splits the same way whatever spacing
  // the source had.
  addTag("<script " + text.substr(from, close + 1 - from));
  std::string body = TrimControls(text.substr(close + 1, endTag - close - 1));
  if (!body.empty()) tokens.push_back(body);
  addTag("</script>");
  *used = after + 1;
  return true;
}

// `pending` holds either text or a tag in progress, told apart by a leading "<". a<b>c</b> becomes
// a, <, b, >, c, <, /, b, > and a final empty token, which ends the list on each return path.
std::vector<std::string> TXmlConverter::TokenizeXml(const std::string& source) {
  const std::string text = source + " ";
  std::vector<std::string> tokens;
  std::string pending;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      if (!Blank(pending)) {
        // A second "<" before the first was closed ends tokenising; the tokens gathered so far are
        // still converted.
        if (pending[0] == '<') {
          Record("Extra < found");
          tokens.emplace_back();
          return tokens;
        }
        tokens.push_back(TrimControls(pending));
      }
      if (StartsWithText(text, i, "<script")) {
        size_t used = 0;
        if (!SplitScript(text.substr(i), tokens, &used)) {
          tokens.emplace_back();
          return tokens;
        }
        // One less than used, since the loop adds one itself.
        i += used - 1;
        pending.clear();
      } else {
        pending = "<";
      }
    } else if (c == '>') {
      if (Blank(pending)) continue;
      // The text is still split as a tag after the message, so a stray ">" does not stop the
      // conversion.
      if (pending[0] != '<') Record("< and > do not match");
      for (std::string& token : TokenizeTag(pending + ">"))
        if (!Blank(token)) tokens.push_back(std::move(token));
      pending.clear();
    } else {
      pending += c;
    }
  }
  // An unfinished tag is reported and dropped, while trailing text is kept.
  if (!Blank(pending)) {
    if (pending[0] == '<') Record("Extra < found");
    else tokens.push_back(TrimControls(pending));
  }
  tokens.emplace_back();
  return tokens;
}

// ---- converting

void TXmlConverter::ConvertNodes(const std::vector<std::string>& all, TDNA top, std::vector<std::string>& facts) {
  // `t` is the trimmed copy used for comparing; `all` stays at hand because text nodes are joined
  // from the untrimmed tokens.
  std::vector<std::string> t;
  t.reserve(all.size());
  for (const std::string& s : all) t.push_back(TrimControls(s));
  const size_t n = t.size();
  auto firstFrom = [&](size_t k, size_t end, const std::string& wanted) {
    while (k < end && !SameIgnoringCase(t[k], wanted)) ++k;
    return k;
  };

  // Each opening tag's closing tag of the same name at the same depth, found in one pass
  // (a name's open tags on a stack of their own), so deep and long documents convert in linear time.
  std::vector<size_t> closingOf(n, std::string::npos);
  {
    // nextGt[k] is the index of the first ">" at or after k, or n if there is none. Filling it
    // backwards saves a search for each tag.
    std::vector<size_t> nextGt(n + 1, n);
    for (size_t k = n; k-- > 0;) nextGt[k] = t[k] == ">" ? k : nextGt[k + 1];
    std::unordered_map<std::string, std::vector<size_t>> open;
    for (size_t k = 0; k + 1 < n; ++k) {
      if (t[k] != "<") continue;
      if (t[k + 1] == "/") {
        if (k + 2 >= n) continue;
        auto it = open.find(t[k + 2]);
        if (it == open.end() || it->second.empty()) continue;
        // A closing tag pairs with the newest open tag of its name. For <b><b></b></b> the inner
        // tag starts at token 3 and takes the closing tag at 6; the outer one at 0 takes that at
        // 10. Names are compared with their case, so <A> is not closed by </a>.
        closingOf[it->second.back()] = k;
        it->second.pop_back();
      } else if (!t[k + 1].empty()) {
        size_t close = k + 2 < n ? nextGt[k + 2] : n;
        // A self-closing tag is not put on the stack, or it would take the closing tag of an
        // enclosing element with the same name.
        if (close >= n || t[close - 1] != "/") open[t[k + 1]].push_back(k);
      }
    }
  }

  // Token ranges still to convert, each with its level; the newest first, so facts come in document order.
  struct Range {
    size_t begin, end;
    TDNA dna;
  };
  // A work list in place of recursion, so nesting depth does not use up the call stack.
  std::vector<Range> work{{0, n, std::move(top)}};
  while (!work.empty()) {
    Range r = std::move(work.back());
    work.pop_back();
    size_t b = r.begin;
    while (b < r.end && t[b].empty()) ++b;
    if (b >= r.end) continue;

    // Joins adjacent text tokens up to the next tag into one fact, with a line break between them.
    if (t[b][0] != '<') {
      size_t k = b;
      std::string text;
      for (; k < r.end && t[k] != "<"; ++k) {
        if (t[k].empty()) continue;
        if (!text.empty()) text += "\r\n";
        text += all[k];
      }
      facts.push_back(EmitFact(r.dna, TrimControls(text), "[]", "none"));
      work.push_back({k, r.end, r.dna});
      continue;
    }

    // On a malformed tag the rest of this range is given up, but ranges already waiting on the
    // work list are still converted.
    size_t g = firstFrom(b + 1, r.end, ">");
    if (g >= r.end) {
      Record("Invalid tag:  > mis-match");
      continue;
    }
    if (g == b + 1) {
      Record("Empty tag found: <>");
      continue;
    }
    const std::string& name = t[b + 1];
    const std::string& beforeEnd = t[g - 1];
    // Emits a fact whose attribute place holds the tag's tokens joined by blanks. <?xml
    // version="1.0"?> gives 'version = "1.0"'; dropLast leaves out the ending token, here the "?".
    auto marker = [&](const char* data, const char* kind, bool dropLast) {
      std::string joined;
      for (size_t k = b + 2; k < (dropLast ? g - 1 : g); ++k) joined += (joined.empty() ? "" : " ") + t[k];
      facts.push_back(EmitFact(r.dna, data, Quoted(joined), kind));
      work.push_back({g + 1, r.end, r.dna});
    };
    if (name[0] == '!') {
      if (name == "!") {
        marker("!", "cData", false);
      } else if (name.compare(0, 3, "!--") == 0) {
        if (!EndsWith(beforeEnd, "--")) {
          Record("Comment tag without ending: --");
          continue;
        }
        marker("!--", "commentTag", true);
      } else if (SameIgnoringCase(name, "!DOCTYPE")) {
        marker("!DOCTYPE", "docType", false);
      } else {
        Record("unrecognized tag name with leading exclaimation sign ");
      }
      continue;
    }
    if (name[0] == '?') {
      if (!SameIgnoringCase(name, "?XML")) {
        Record("unrecognized tag name with leading question sign ");
      } else if (beforeEnd != "?") {
        Record("Processing Instruction tag without ending: ?");
      } else {
        marker("?XML", "pI", true);
      }
      continue;
    }

    const bool single = beforeEnd == "/";
    // A closing tag without a partner also ends up here, because its first token after "<" is "/".
    if (!std::isalpha(static_cast<unsigned char>(name[0]))) {
      Record("The tagName " + name + " is invalid");
      continue;
    }
    std::string attributes = "[";
    const size_t attributesEnd = single ? g - 1 : g;
    // Reads attributes as triples of name, "=" and value, so id=5 b="x" gives
    // [('id',"5"),('b',"x")]. The first token that breaks the pattern ends the list.
    for (size_t k = b + 2; k + 2 < attributesEnd && t[k + 1] == "="; k += 3) {
      if (attributes.size() > 1) attributes += ",";
      attributes += "(" + Quoted(t[k]) + "," + AttributeValue(t[k + 2]) + ")";
    }
    attributes += "]";
    if (single) {
      facts.push_back(EmitFact(r.dna, name, attributes, "singleTag"));
      work.push_back({g + 1, r.end, r.dna});
      continue;
    }

    // the content runs to the closing tag of the same name at the same depth
    size_t closing = closingOf[b] != std::string::npos && closingOf[b] + 2 < r.end ? closingOf[b] : r.end;
    size_t contentEnd = g + 1, siblings = g + 1;
    if (closing == r.end) {
      // The element is still emitted, as if empty, and conversion resumes right after its opening
      // tag.
      Record("Open and close tags mis-match");
    } else {
      contentEnd = closing;
      siblings = firstFrom(closing, r.end, ">") + 1;
    }
    // The fresh id fills the kind place of this fact and also goes into the TDNA of the content,
    // which ties children to their parent.
    std::string id = ids_.Next();
    facts.push_back(EmitFact(r.dna, name, attributes, id));
    // Siblings go on before the content, so the content comes off first. The min is needed because
    // `siblings` can be one past the end when no ">" was found.
    work.push_back({std::min(siblings, r.end), r.end, r.dna});
    bool empty = true;
    for (size_t c = g + 1; c < contentEnd && empty; ++c) empty = t[c].empty();
    // An element without content still gets one content fact, with empty data.
    if (empty) facts.push_back(EmitFact(TDNA{id, r.dna.level}, "", "[]", "none"));
    else work.push_back({g + 1, contentEnd, TDNA{id, r.dna.level}});
  }
}

// `topLevel` receives the level of the outermost facts, the entry point for querying the tree.
// Facts are joined by line breaks with none after the last, and text without nodes gives an empty
// string.
std::string TXmlConverter::XmlToFacts(const std::string& text, std::string& topLevel) {
  TDNA dna;
  dna.level = ids_.Next();
  dna.link = ids_.Next();
  topLevel = dna.level;
  std::vector<std::string> facts;
  ConvertNodes(TokenizeXml(text), dna, facts);
  std::string out;
  for (size_t i = 0; i < facts.size(); ++i) out += (i ? "\r\n" : "") + facts[i];
  return out;
}

// ---- the built-ins

std::vector<std::string> FactLines(const std::string& facts) {
  // Splits at CR, LF or CRLF and ends each line with CRLF. The loop runs one step past the text to
  // emit the last line, so empty input gives a single blank line. A fact whose text has line
  // breaks spans several lines.
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i <= facts.size(); ++i) {
    if (i < facts.size() && facts[i] != '\r' && facts[i] != '\n') {
      line += facts[i];
      continue;
    }
    // CRLF is one break; without this skip it would add a blank line.
    if (i + 1 < facts.size() && facts[i] == '\r' && facts[i + 1] == '\n') ++i;
    lines.push_back(line + "\r\n");
    line.clear();
  }
  return lines;
}

namespace {

// The cast is unchecked: these built-ins may only run on an engine whose host is a TPcom.
TPcom& Component(BuiltinContext& call) { return static_cast<TPcom&>(call.engine.host()); }

bool IsQuotedText(Cell c) { return c.tag == DSTR || c.tag == SSTR; }

Cell NumberCell(TEngine& engine, int n) { return Cell{NUM, engine.InternNumber(std::to_string(n))}; }

BuiltinResult Result(bool ok) { return ok ? BuiltinResult::Succeed : BuiltinResult::Fail; }

// Starts a new depot and discards the text of an earlier one. The flush comes first, so pending
// tokens are handled under the old depot state. A key that is no quoted text fails with nothing
// changed.
BuiltinResult BringUpDepot(BuiltinContext& call) {
  Cell key = call.Arg(1);
  if (!IsQuotedText(key)) return BuiltinResult::Fail;
  TPcom& pcom = Component(call);
  call.engine.FlushTokens();
  pcom.DepotText.clear();
  pcom.DepotOn = true;
  pcom.DepotKey = call.engine.QuotedText(key.value);
  return BuiltinResult::Succeed;
}

// A file of `size` bytes at `path` keeps within one file's bound and the data directory's;
// otherwise the query ends with the bound's message.
bool WithinDumpLimits(TPcom& pcom, const std::string& path, size_t size) {
  if (size > pcom.DumpLimit()) {
    pcom.StopWithError(TPcom::ErrorKind::Limit, WebText(WebMsg::DumpTooLong, {std::to_string(pcom.DumpLimit())}));
    return false;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  uintmax_t total = size;
  for (fs::directory_iterator it(pcom.DataDir(), ec), end; !ec && it != end; it.increment(ec)) {
    // The file about to be replaced is left out of the sum, as its old bytes will go. With a limit
    // of 100, an old version of 40, other files of 50 and a new size of 45, the total is 95 and
    // passes. Subdirectories are not entered.
    if (!it->is_regular_file(ec) || fs::equivalent(it->path(), path, ec)) continue;
    uintmax_t bytes = it->file_size(ec);
    if (!ec) total += bytes;
  }
  if (total > pcom.DataLimit()) {
    pcom.StopWithError(TPcom::ErrorKind::Limit,
                       WebText(WebMsg::DataDirectoryFull, {std::to_string(pcom.DataLimit())}));
    return false;
  }
  return true;
}

// Ends the depot whatever the outcome. Arguments of the wrong type and a broken limit make the
// call fail; a different key, a refused path or a failed write instead succeed with status 0,
// provided the status unifies.
BuiltinResult DumpDepot2File(BuiltinContext& call) {
  TEngine& engine = call.engine;
  TPcom& pcom = Component(call);
  Cell key = call.Arg(1), file = call.Arg(2), status = call.Arg(3);
  // Flushed while the depot is still on, before its text is measured and written.
  engine.FlushTokens();
  if (!IsQuotedText(key) || !IsQuotedText(file) || (status.tag != REF && status.tag != ATOM)) {
    pcom.DepotText.clear();
    pcom.DepotOn = false;
    return BuiltinResult::Fail;
  }
  pcom.DepotOn = false;
  int result = 0;
  // With a different key the depot is switched off but its text stays until the next bringUpDepot
  // or a later dump clears it.
  if (engine.QuotedText(key.value) == pcom.DepotKey) {
    std::string path = engine.QuotedText(file.value);
    if (pcom.ConfinePath(path)) {
      // Must come before the file is opened, because opening truncates it and a refused dump would
      // then destroy the old content.
      if (!WithinDumpLimits(pcom, path, pcom.DepotText.size())) {
        pcom.DepotText.clear();
        return BuiltinResult::Fail;
      }
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << pcom.DepotText;
      result = out.good() ? 1 : 0;
    }
    pcom.DepotText.clear();
  }
  return Result(call.Unify(status, NumberCell(engine, result)));
}

// Needs an unbound root, which receives the top level's name. If the file cannot be opened, the
// root becomes an empty text and the status is 0.
BuiltinResult LoadXML2Prolog(BuiltinContext& call) {
  TEngine& engine = call.engine;
  TPcom& pcom = Component(call);
  Cell file = call.Arg(1), root = call.Arg(2), status = call.Arg(3);
  if (!IsQuotedText(file) || root.tag != REF) return BuiltinResult::Fail;
  std::string path = engine.QuotedText(file.value);
  std::string topLevel;
  int result = 0;
  std::ifstream in;
  if (pcom.ConfinePath(path)) in.open(path, std::ios::binary);
  if (in.is_open()) {
    std::string text, line;
    for (bool first = true; std::getline(in, line); first = false) {
      // Lines are rejoined with CRLF whatever endings the file used.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      text += (first ? "" : "\r\n") + line;
    }
    // The identifier source belongs to the component, so successive loads draw from the same
    // generator.
    TXmlConverter converter(pcom.NodeIds);
    std::string facts = converter.XmlToFacts(text, topLevel);
    // The status reflects only whether the lines compiled; markup errors stay in the converter.
    result = pcom.CompileLines(FactLines(facts)) ? 1 : 0;
  }
  int32_t rootText = engine.NewQuotedString();
  if (rootText == 0) return BuiltinResult::Fail;
  engine.AppendQuotedText(rootText, topLevel);
  // The status is unified first, so a mismatch there leaves the root untouched.
  return Result(call.Unify(status, NumberCell(engine, result)) && call.Unify(root, Cell{DSTR, rootText}));
}

// Names that pages written for the service call; here they succeed and change nothing.
BuiltinResult DoNothing(BuiltinContext&) { return BuiltinResult::Succeed; }

// Handlers read their arguments with Arg counting from 1, so the number after a name has to cover
// the highest one used: 1 for bringUpDepot, 3 for the dump and the load.
constexpr BuiltinRow WebRows[] = {
    {63, "bringUpDepot", 1, 1, false, false, BringUpDepot},
    {64, "dumpDepot2File", 3, 3, false, false, DumpDepot2File},
    {65, "loadXML2Prolog", 3, 3, false, false, LoadXML2Prolog},
    {123, "doit1", 1, 1, true, false, DoNothing},
    {124, "doit2", 2, 2, true, false, DoNothing},
    {125, "doit3", 3, 3, true, false, DoNothing},
    {126, "doit4", 4, 4, true, false, DoNothing},
    {127, "doit5", 5, 5, true, false, DoNothing},
};

}  // namespace

void RegisterWebBuiltins(TEngine& engine) {
  // The rows have static storage, so a reference to one stays valid after this function returns.
  for (const BuiltinRow& row : WebRows) engine.RegisterBuiltin(row);
}

}  // namespace quorvel
