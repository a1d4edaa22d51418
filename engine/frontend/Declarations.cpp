// Directives and queries the front end takes itself: loading files (consult, ensure_loaded, [F]),
// declarations (dynamic, discontiguous, table, use_module, module, ...) and initialization/1.
#include <filesystem>

#include "Coding.h"

namespace quorvel {

namespace {

using Tokens_ = std::vector<Token>;

const char* const LoadWords[] = {"consult", "ensure_loaded", "include", "use_module", "reexport"};
const char* const DeclarationWords[] = {"dynamic",  "discontiguous", "table",           "initialization", "module",
                                        "multifile", "set_prolog_flag", "style_check", "encoding",       "license",
                                        "use_foreign_library", "ensure_loaded", "consult", "include", "use_module",
                                        "reexport"};
// The libraries whose predicates this system has (their predicates load when first called).
const char* const KnownLibraries[] = {"lists", "apply", "aggregate", "pairs", "between", "strings", "error",
                                      "debug", "readutil", "format", "dcg/basics", "occurs", "terms", "sort"};

bool OneOf(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}
template <size_t N>
bool OneOf(const std::string& word, const char* const (&words)[N]) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

// The items of tokens [from, to) split at commas outside brackets; a list or a parenthesised
// group that is an item alone is opened into its own items.
std::vector<Tokens_> Items(const Tokens_& t, size_t from, size_t to) {
  std::vector<Tokens_> items;
  Tokens_ item;
  int depth = 0;
  auto close = [&] {
    const bool wrapped = item.size() >= 2 && (item.front().kind == TK_OPEN_LIST || item.front().kind == TK_OPEN) &&
                         (item.back().kind == TK_CLOSE_LIST || item.back().kind == TK_CLOSE);
    bool whole = wrapped;
    for (size_t i = 0, d = 0; whole && i + 1 < item.size(); ++i) {
      if (item[i].kind == TK_OPEN || item[i].kind == TK_OPEN_LIST) ++d;
      if (item[i].kind == TK_CLOSE || item[i].kind == TK_CLOSE_LIST) --d;
      whole = d > 0;
    }
    if (whole) {
      for (auto& inner : Items(item, 1, item.size() - 1)) items.push_back(std::move(inner));
    } else if (!item.empty()) {
      items.push_back(std::move(item));
    }
    item.clear();
  };
  for (size_t i = from; i < to; ++i) {
    const uint16_t k = t[i].kind;
    if (k == TK_OPEN || k == TK_OPEN_LIST) ++depth;
    if (k == TK_CLOSE || k == TK_CLOSE_LIST) --depth;
    if (depth == 0 && k == TK_COMMA) close();
    else if (k != TK_SPACE) item.push_back(t[i]);
  }
  close();
  return items;
}

}  // namespace

bool TCoding::StartsDeclaration() const {
  // [F, ...]. alone on its line loads the files
  auto wholeList = [&](int open) {
    int depth = 0;
    for (int i = open; i <= TokenCount; ++i) {
      if (Tokens[i].kind == TK_OPEN_LIST) ++depth;
      if (Tokens[i].kind == TK_CLOSE_LIST && --depth == 0) return i + 1 == TokenCount && Tokens[TokenCount].kind == TK_END;
    }
    return false;
  };
  if (TokenCount >= 1 && Tokens[1].kind == TK_OPEN_LIST) return mode_ != QueueInput && wholeList(1);
  if (TokenCount < 2 || (Tokens[1].kind != TK_NECK && Tokens[1].kind != TK_QUERY)) return false;
  if (Tokens[2].kind == TK_OPEN_LIST) return wholeList(2);
  if (Tokens[2].kind != TK_ATOM) return false;
  // a query loads files; a directive also declares
  if (Tokens[1].kind == TK_QUERY) return OneOf(Tokens[2].text, {"consult", "ensure_loaded"});
  return OneOf(Tokens[2].text, DeclarationWords);
}

std::string TCoding::TokensText(const std::vector<Token>& tokens) {
  std::string text;
  auto quote = [&](char q, const std::string& inner) {
    text += q;
    for (char c : inner) text += c == q ? std::string(2, q) : std::string(1, c);
    text += q;
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    const bool tight = i == 0 || t.kind == TK_CLOSE || t.kind == TK_CLOSE_LIST || t.kind == TK_COMMA ||
                       t.kind == TK_BAR || tokens[i - 1].kind == TK_OPEN || tokens[i - 1].kind == TK_OPEN_LIST ||
                       tokens[i - 1].kind == TK_BAR || (t.kind == TK_OPEN && tokens[i - 1].kind == TK_ATOM);
    if (!tight) text += ' ';
    if (t.kind == TK_SQUOTE || t.kind == TK_DQUOTE) quote(t.kind == TK_SQUOTE ? '\'' : '"', Engine.QuotedText(std::atoi(t.text.c_str())));
    else if (t.kind != TK_SPACE) text += t.text;
  }
  return text;
}

// The name a file specification gives: an atom, a quoted text, or names joined by "/".
std::string TCoding::FileSpecText(const std::vector<Token>& item) {
  std::string name;
  for (const Token& t : item) {
    if (t.kind == TK_SQUOTE || t.kind == TK_DQUOTE) name += Engine.QuotedText(std::atoi(t.text.c_str()));
    else name += t.text;
  }
  return name;
}

void TCoding::LoadFile(const std::string& spec, bool once) {
  namespace fs = std::filesystem;
  fs::path wanted(spec);
  // a relative name is taken from the folder of the file that loads it
  if (wanted.is_relative() && fileInput_ && !fileName_.empty())
    wanted = fs::path(fileName_).parent_path() / wanted;
  std::string chosen = wanted.string();
  std::error_code ec;
  for (const char* extension : {"", ".pl", ".prl", ".pro", ".prolog"}) {
    std::string candidate = wanted.string() + extension;
    if (fs::is_regular_file(Engine.ResolvePath(candidate), ec)) {
      chosen = candidate;
      break;
    }
  }
  fs::path identity = fs::weakly_canonical(Engine.ResolvePath(chosen), ec);
  if (once && !ec && loaded_.count(identity.string())) return;
  ConsultFile(chosen);
}

void TCoding::RunDeclaration(const std::vector<Token>& t) {
  // t: the sentence's tokens, its end mark last
  const bool query = t[0].kind == TK_QUERY || t[0].kind == TK_OPEN_LIST;
  size_t at = t[0].kind == TK_OPEN_LIST ? 0 : 1;
  std::string word = "consult";
  std::vector<Tokens_> items;
  if (t[at].kind == TK_OPEN_LIST) {
    items = Items(t, at, t.size() - 1);
  } else {
    word = t[at].text;
    ++at;
    if (at < t.size() && t[at].kind == TK_SPACE) ++at;
    items = Items(t, at, t.size() - 1);  // name(args) and the prefix form name args alike
  }
  Host& host = Engine.host();
  if (OneOf(word, LoadWords)) {
    for (const Tokens_& item : items) {
      if (item.size() >= 3 && item[0].kind == TK_ATOM && item[0].text == "library" && item[1].kind == TK_OPEN) {
        std::string library = FileSpecText(Tokens_(item.begin() + 2, item.end() - 1));
        if (!OneOf(library, KnownLibraries)) host.ShowWarning(MessageText(Msg::UnknownLibrary, library));
        continue;
      }
      if (word == "use_module" && &item != &items.front()) continue;  // the import list
      LoadFile(FileSpecText(item), word != "consult" && word != "include");
    }
    return;
  }
  if (word == "dynamic" || word == "table") {
    for (const Tokens_& item : items) {
      if (item.size() < 3 || item[0].kind != TK_ATOM || item[1].text != "/" || item[2].kind != TK_NUMBER) continue;
      const std::string indicator = item[0].text + "/" + item[2].text;
      if (word == "dynamic") Engine.NoteDynamic(item[0].text, std::atoi(item[2].text.c_str()));
      else host.ShowWarning(MessageText(Msg::TablingUnavailable, indicator));
    }
  } else if (word == "initialization" && !items.empty()) {
    const std::string goal = TokensText(items[0]);
    const bool thenHalt = items.size() > 1 && FileSpecText(items[1]) == "main";
    if (fileInput_) initialization_.push_back({goal, thenHalt});
    else RunGoal(goal, thenHalt);
  }
  if (query) {
    WriteOut(1, std::string());
    WriteOut(1, MessageText(Msg::Yes));
  }
}

// A goal run after loading: its output is shown, its answers are not.
void TCoding::RunGoal(const std::string& goal, bool thenHalt) {
  Engine.ReleaseLines();
  Engine.QueueLine("?- " + goal + " .");
  Engine.QuietAnswers = true;
  RunTopLevel(QueueInput);
  Engine.QuietAnswers = false;
  Engine.ReleaseLines();
  if (thenHalt) HaltRequested = true;
}

}  // namespace quorvel
