#include <unordered_set>

#include "Engine.h"

namespace quorvel {

namespace {

constexpr size_t TextTokenLength = 32;
// Below this depth the visited list is scanned; deeper terms also keep a hash set.
constexpr size_t ScanDepth = 64;

uint64_t Key(Cell c) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(c.tag)) << 32) | static_cast<uint32_t>(c.value);
}

// One compound term being written.
struct OpenTerm {
  int32_t tag;
  int32_t pos;       // STR: next argument address; LIST: current head; SEQ, TUP: next element
  int32_t end;       // STR: address of the last argument; LIST: distinct cells of a cyclic tail chain, or -1
  int32_t done = 0;  // elements or arguments started
  int32_t step = 0;  // LIST: 0 write head, 1 after head, 2 after the tail variable
  bool ok = true;
};

// The compound cells on the path from the root term to the one being written.
class VisitedPath {
 public:
  explicit VisitedPath(std::vector<Cell>& list) : list_(list), base_(list.size()) {}
  ~VisitedPath() { list_.resize(base_); }

  bool Contains(Cell c) const {
    if (!hashed_) {
      for (const Cell& v : list_)
        if (v == c) return true;
      return false;
    }
    return set_.count(Key(c)) != 0;
  }
  void Push(Cell c) {
    list_.push_back(c);
    if (hashed_) {
      set_.insert(Key(c));
    } else if (list_.size() > ScanDepth) {
      hashed_ = true;
      for (const Cell& v : list_) set_.insert(Key(v));
    }
  }
  void Pop() {
    if (hashed_) set_.erase(Key(list_.back()));
    list_.pop_back();
  }

 private:
  std::vector<Cell>& list_;
  size_t base_;
  bool hashed_ = false;
  std::unordered_set<uint64_t> set_;
};

}  // namespace

bool TEngine::WriteAt(int32_t address) {
  Cell c;
  ReadHeap(address, c);
  return WriteCell(DerefCell(c));
}

bool TEngine::WriteCell(Cell root) {
  const std::string separator = BuiltinCompiling || CompactTerms ? "," : ", ";
  VisitedPath visited(Visited);
  std::vector<OpenTerm> frames;
  bool result = true;  // completeness of the term last finished

  auto heapCell = [this](int32_t address) {
    Cell c;
    ReadHeap(address, c);
    return c;
  };

  // Next head of a list whose head is at h, or 0 when its tail is not a list.
  auto nextHead = [&](int32_t h) -> int32_t {
    if (h > H) return 0;
    Cell tail = DerefCell(heapCell(h + 1));
    return tail.tag == LIST && tail.value >= 1 ? tail.value : 0;
  };
  // Distinct cells of a list's tail chain when it closes on itself; -1 when it ends.
  auto cyclicLength = [&](int32_t h) -> int32_t {
    int32_t power = 1, lambda = 1;
    int32_t tortoise = h, hare = nextHead(h);
    while (hare != 0 && hare != tortoise) {
      if (power == lambda) {
        tortoise = hare;
        power *= 2;
        lambda = 0;
      }
      hare = nextHead(hare);
      ++lambda;
    }
    if (hare == 0) return -1;
    tortoise = hare = h;
    for (int32_t i = 0; i < lambda; ++i) hare = nextHead(hare);
    int32_t mu = 0;
    for (; tortoise != hare; ++mu) {
      tortoise = nextHead(tortoise);
      hare = nextHead(hare);
    }
    return mu + lambda;
  };

  auto writeQuoted = [this](int32_t n, char quote) {
    std::string text = QuotedText(n);
    std::string chunk;
    for (char ch : text) {
      chunk += ch;
      if (ch == quote && QuoteTexts && !PlainTexts) chunk += ch;
      if (chunk.size() >= TextTokenLength) {
        PutText(chunk.substr(0, TextTokenLength));
        chunk.erase(0, TextTokenLength);
      }
    }
    if (!chunk.empty()) PutText(chunk);
  };

  // Writes an atomic term at once, or opens the frame of a compound one.
  auto begin = [&](Cell c) {
    if (stopRequest_ || c.tag == 0 || c.value == 0) {
      result = false;
      return;
    }
    c = DerefCell(c);
    if (IsCompound(c.tag)) {
      if (visited.Contains(c)) {
        PutText("recursive_occurrence");
        PutText("_error");
        result = false;
        return;
      }
      visited.Push(c);
    }
    result = true;
    switch (c.tag) {
      case REF:
        PutText("_");
        PutToken(OutputToken{OutputToken::Decimal, c.value, {}});
        break;
      case STR: {
        Cell functor = heapCell(c.value);
        PutText(ReadTerm(functor.tag).name);
        PutText("(");
        frames.push_back(OpenTerm{STR, c.value + 1, c.value + functor.value});
        break;
      }
      case ATOM:
        PutText(AtomName(c.value));
        break;
      case LIST:
        PutText("[");
        frames.push_back(OpenTerm{LIST, c.value, cyclicLength(c.value)});
        break;
      case NIL:
        PutText("[]");
        break;
      case NUM:
        PutToken(OutputToken{OutputToken::NumberText, 0, NumberText(c.value)});
        break;
      case SEQ:
        frames.push_back(OpenTerm{SEQ, c.value, 0});
        break;
      case DSTR:
        if (!PlainTexts) PutText("\"");
        writeQuoted(c.value, '"');
        if (!PlainTexts) PutText("\"");
        break;
      case SSTR:
        if (QuoteTexts) PutText("'");
        writeQuoted(c.value, '\'');
        if (QuoteTexts) PutText("'");
        break;
      case TUP:
        PutText("(");
        frames.push_back(OpenTerm{TUP, c.value, 0});
        break;
      default:
        result = false;
        break;
    }
  };

  auto finish = [&](const char* closing, bool flush = false) {
    if (closing) PutText(closing, 0, flush);
    result = frames.back().ok;
    frames.pop_back();
    visited.Pop();
  };

  begin(root);
  while (!frames.empty()) {
    OpenTerm& f = frames.back();
    f.ok = f.ok && result;
    // a term with shared subterms can be far larger written than stored: during a run
    // the host gets the chance to stop it
    if (stopRequest_ || (running_ && StopPolled() && stopRequest_)) {
      frames.back().ok = false;
      finish(nullptr);
      continue;
    }
    switch (f.tag) {
      case STR:
        if (f.pos > f.end) {
          finish(")");
          break;
        }
        if (f.done++ > 0) PutText(separator);
        begin(DerefCell(heapCell(f.pos++)));
        break;
      case LIST:
        if (f.step == 1) {
          Cell tail = DerefCell(heapCell(f.pos + 1));
          if (tail.tag == REF) {
            PutText("|");
            f.step = 2;
            begin(tail);
          } else if (tail.tag == LIST && tail.value >= 1 && f.done == f.end) {
            PutText("|");
            PutText("recursive_occurrence");
            PutText("_error");
            f.ok = false;
            finish("]");
          } else if (tail.tag == LIST && tail.value >= 1) {
            PutText(separator);
            f.pos = tail.value;
            f.step = 0;
          } else {
            if (tail.tag != NIL) f.ok = false;
            finish("]");
          }
        } else if (f.step == 0 && f.pos <= H) {
          f.step = 1;
          ++f.done;
          begin(DerefCell(heapCell(f.pos)));
        } else {
          finish("]");
        }
        break;
      case SEQ:
      case TUP: {
        int32_t at = f.pos;
        if (heapCell(at).tag == END || at < 1) {
          if (f.tag == TUP)
            finish(")", true);
          else
            finish(nullptr);
          break;
        }
        if (f.done++ > 0) PutText(f.tag == SEQ ? std::string(" ") : separator);
        ++f.pos;
        begin(DerefCell(heapCell(at)));
        break;
      }
    }
  }
  return result;
}

void TEngine::PutToken(OutputToken token, int lineEnds, bool flush) {
  if (stopRequest_) return;
  if (OutputTokenCount > OutputTokenSlots - 1) FlushTokens();
  OutputTokens[OutputTokenCount++] = std::move(token);
  for (int i = 0; i < lineEnds; ++i) {
    if (OutputTokenCount >= OutputTokenSlots) FlushTokens();
    OutputTokens[OutputTokenCount++] = OutputToken{OutputToken::LineEnd, 0, {}};
  }
  if (flush || OutputTokenCount > OutputTokenSlots - 1) FlushTokens();
}

void TEngine::FlushTokens() {
  if (stopRequest_) return;
  for (int32_t i = 0; i < OutputTokenCount; ++i) {
    const OutputToken& t = OutputTokens[i];
    switch (t.kind) {
      case OutputToken::Decimal:
        WriteText(0, std::to_string(t.value));
        break;
      case OutputToken::NumberText:
      case OutputToken::Text:
        WriteText(0, t.text);
        break;
      case OutputToken::VariableName:
        if (QueryVarCount > 1) WriteText(1, std::string());
        WriteText(0, t.text);
        break;
      case OutputToken::LineEnd:
        WriteText(1, std::string());
        break;
    }
  }
  OutputTokenCount = 0;
}

void TEngine::WriteText(int lineEnds, const std::string& text) {
  if (BuiltinCompiling || CaptureText)
    ClauseTextBuffer += text;
  else if (!SilentRun)
    host().WriteOutput(lineEnds, text);
}

}  // namespace quorvel
