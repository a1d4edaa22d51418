// Directives and queries the front end takes itself: loading files (consult, ensure_loaded, [F]),
// declarations (dynamic, discontiguous, table, use_module, module, ...) and initialization/1.
#include <filesystem>

#include "Coding.h"

namespace quorvel {

namespace {

using Tokens_ = std::vector<Token>;

// RunDeclaration loads every item after one of these words as a file. Each word is also in
// DeclarationWords, because StartsDeclaration looks only there when a directive begins with a
// name.
const char* const LoadWords[] = {"consult", "ensure_loaded", "include", "use_module", "reexport"};
// A word without a branch in RunDeclaration, such as discontiguous or multifile, is still taken
// here, so the directive is accepted and has no effect instead of being run as a goal.
const char* const DeclarationWords[] = {"expects_dialect", "dynamic",  "discontiguous", "table",           "initialization", "module",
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
// Taking the array by reference lets N be deduced, so the loop covers a whole word list without a
// separate count.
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
  // Ends the item gathered so far. A group is opened by calling Items on its inside, so nested
  // lists come out flat: ([a, b], c) gives a, b and c. An empty list or a missing item adds
  // nothing.
  auto close = [&] {
    const bool wrapped = item.size() >= 2 && (item.front().kind == TK_OPEN_LIST || item.front().kind == TK_OPEN) &&
                         (item.back().kind == TK_CLOSE_LIST || item.back().kind == TK_CLOSE);
    bool whole = wrapped;
    // The first bracket must stay open up to the last token. In (a)-(b) the depth is back at 0
    // after the first ")", so the text is kept as one item although it begins and ends with
    // brackets.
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
    // The item may have been moved from just above; clearing it gives it a known empty state for
    // the next tokens.
    item.clear();
  };
  for (size_t i = from; i < to; ++i) {
    const uint16_t k = t[i].kind;
    if (k == TK_OPEN || k == TK_OPEN_LIST) ++depth;
    if (k == TK_CLOSE || k == TK_CLOSE_LIST) --depth;
    if (depth == 0 && k == TK_COMMA) close();
    else if (k != TK_SPACE) item.push_back(t[i]);
  }
  // No comma follows the last item, so it has to be closed here.
  close();
  return items;
}

}  // namespace

namespace {
bool IsRuleArrow(const Token& t) { return t.kind == TK_ATOM && t.text == "-->"; }

// The position of the first token of `kind` (or text) in [from, to) outside brackets; `to` when none.
size_t FindTop(const std::vector<Token>& t, size_t from, size_t to, uint16_t kind, const char* text = nullptr) {
  int depth = 0;
  for (size_t i = from; i < to; ++i) {
    const uint16_t k = t[i].kind;
    // Braces arrive as atoms, not as tokens of their own kind, so they are matched by text.
    // Counting them hides the comma of {a, b} from a search for a top-level comma.
    if (k == TK_OPEN || k == TK_OPEN_LIST || (k == TK_ATOM && t[i].text == "{")) ++depth;
    else if (k == TK_CLOSE || k == TK_CLOSE_LIST || (k == TK_ATOM && t[i].text == "}")) --depth;
    else if (depth == 0 && (text ? k == TK_ATOM && t[i].text == text : k == kind)) return i;
  }
  return to;
}

// Whether [from, to) is one bracketed group opened by `open` and closed by its match at to - 1.
bool Wrapped(const std::vector<Token>& t, size_t from, size_t to, uint16_t open, const char* text = nullptr) {
  if (to - from < 2) return false;
  // When `text` is given it decides alone and `open` is ignored; callers looking for "{" therefore
  // pass TK_NONE.
  auto opens = [&](const Token& x) { return text ? x.kind == TK_ATOM && x.text == text : x.kind == open; };
  if (!opens(t[from])) return false;
  int depth = 0;
  for (size_t i = from; i < to; ++i) {
    const uint16_t k = t[i].kind;
    if (k == TK_OPEN || k == TK_OPEN_LIST || (k == TK_ATOM && t[i].text == "{")) ++depth;
    if (k == TK_CLOSE || k == TK_CLOSE_LIST || (k == TK_ATOM && t[i].text == "}")) --depth;
    // The first return to depth 0 is the match of the opening bracket. For (a), (b) that happens
    // before the end, so the range does not count as wrapped.
    if (depth == 0) return i + 1 == to;
  }
  return false;
}
}  // namespace

// A goal or head with two more arguments: the list before and after it.
std::vector<Token> TCoding::WithLists(std::vector<Token> t, const std::string& s0, const std::string& s) {
  const Token comma{TK_COMMA, ","};
  const Token first{TK_VARIABLE, s0}, second{TK_VARIABLE, s};
  while (!t.empty() && t.back().kind == TK_SPACE) t.pop_back();
  // With the space gone, "foo (X)" has its "(" at index 1 and gets its lists inside the existing
  // group, not in a second one.
  if (t.size() >= 2 && t[1].kind == TK_SPACE) t.erase(t.begin() + 1);
  if (t.size() >= 3 && t[1].kind == TK_OPEN && t.back().kind == TK_CLOSE) {
    // The lists go last: foo(a) becomes foo(a, S0, S), while a bare foo becomes foo(S0, S) in the
    // other branch.
    t.insert(t.end() - 1, {comma, first, comma, second});
  } else {
    t.insert(t.end(), {Token{TK_OPEN, "("}, first, comma, second, Token{TK_CLOSE, ")"}});
  }
  return t;
}

// The goals of a grammar rule's body [from, to) that take the list from s0 to s.
std::vector<Token> TCoding::GrammarBody(const std::vector<Token>& t, size_t from, size_t to, const std::string& s0,
                                        const std::string& s) {
  const Token open{TK_OPEN, "("}, close{TK_CLOSE, ")"}, comma{TK_COMMA, ","};
  auto unify = [&](const std::string& a, const std::string& b) {
    return std::vector<Token>{Token{TK_VARIABLE, a}, Token{TK_ATOM, "="}, Token{TK_VARIABLE, b}};
  };
  // RunGrammarRule sets the counter to 0 for each rule, so the first name is S__1; S__0 and S are
  // left for the ends of the whole body.
  auto fresh = [&] { return "S__" + std::to_string(++grammarVars_); };
  auto join = [](std::vector<Token> a, std::initializer_list<std::vector<Token>> rest) {
    for (const auto& r : rest) a.insert(a.end(), r.begin(), r.end());
    return a;
  };
  while (from < to && t[from].kind == TK_SPACE) ++from;
  while (to > from && t[to - 1].kind == TK_SPACE) --to;
  // An empty body consumes nothing, so the list after it is the list before it.
  if (from >= to) return unify(s, s0);
  if (Wrapped(t, from, to, TK_OPEN)) return join({open}, {GrammarBody(t, from + 1, to - 1, s0, s), {close}});
  // The operators are tried from the loosest to the tightest: ";" or "|", then "->", then ",".
  // Splitting at a comma first would tear a branch apart. FindTop gives `to` when it finds
  // nothing, so the minimum is the first of the two separators that is present.
  size_t at = std::min(FindTop(t, from, to, TK_SEMICOLON), FindTop(t, from, to, TK_BAR));
  if (at < to) {
    const Token semicolon{TK_SEMICOLON, ";"};
    std::vector<Token> left;
    if (size_t arrow = FindTop(t, from, at, TK_ARROW); arrow < at) {  // if-then-else
      const std::string mid = fresh();
      // The condition takes the list from s0 to mid and the then part goes on from mid, while the
      // else part starts again at s0. Both ways end at s, so what follows the group sees one list
      // whichever branch ran.
      left = join(GrammarBody(t, from, arrow, s0, mid), {{Token{TK_ARROW, "->"}}, GrammarBody(t, arrow + 1, at, mid, s)});
    } else {
      left = GrammarBody(t, from, at, s0, s);
    }
    return join({open}, {left, {semicolon}, GrammarBody(t, at + 1, to, s0, s), {close}});
  }
  if ((at = FindTop(t, from, to, TK_ARROW)) < to) {
    const std::string mid = fresh();
    return join({open}, {GrammarBody(t, from, at, s0, mid), {Token{TK_ARROW, "->"}}, GrammarBody(t, at + 1, to, mid, s), {close}});
  }
  if ((at = FindTop(t, from, to, TK_COMMA)) < to) {
    // The middle list links neighbours: a, b from S__0 to S becomes a(S__0, S__1), b(S__1, S). The
    // rest after the first comma is handled by the recursive call.
    const std::string mid = fresh();
    return join(GrammarBody(t, from, at, s0, mid), {{comma}, GrammarBody(t, at + 1, to, mid, s)});
  }
  const Token& first = t[from];
  if (first.kind == TK_ATOM && first.text == "!" && to - from == 1) return join({first, comma}, {unify(s, s0)});
  if (first.kind == TK_ATOM && first.text == "\\+") {
    // What the negated part leaves goes to a variable of its own that nothing else uses; s is then
    // unified with s0, so a negation looks ahead without consuming.
    const std::string none = fresh();
    return join({first, open}, {GrammarBody(t, from + 1, to, s0, none), {close, comma}, unify(s, s0)});
  }
  // The goal in braces is copied without list arguments. Its own parentheses keep a ";" inside it
  // from taking in the unification that follows.
  if (Wrapped(t, from, to, TK_NONE, "{")) {  // {Goal}
    return join({open}, {std::vector<Token>(t.begin() + from + 1, t.begin() + to - 1), {close, comma}, unify(s, s0)});
  }
  if (first.kind == TK_OPEN_LIST || first.kind == TK_DQUOTE) {  // terminals
    std::vector<Token> list(t.begin() + from, t.begin() + to);
    const char* helper = first.kind == TK_DQUOTE ? "$dcg_string" : "$dcg_terminals";
    // The terminals stay one argument: [a, b] from S__0 to S becomes $dcg_terminals([a, b], S__0,
    // S).
    return join({Token{TK_ATOM, helper}, open}, {list, {comma, Token{TK_VARIABLE, s0}, comma, Token{TK_VARIABLE, s}, close}});
  }
  return WithLists(std::vector<Token>(t.begin() + from, t.begin() + to), s0, s);
}

// Head --> Body. as the clause it stands for, compiled from its text.
void TCoding::RunGrammarRule(const std::vector<Token>& t) {
  const size_t arrow = FindTop(t, 0, t.size(), TK_NONE, "-->");
  grammarVars_ = 0;
  // As an example, greeting --> [hello], name. is queued as greeting(S__0, S) :-
  // $dcg_terminals([hello], S__0, S__1), name(S__1, S) .
  std::vector<Token> clause = WithLists(std::vector<Token>(t.begin(), t.begin() + arrow), "S__0", "S");
  clause.push_back(Token{TK_NECK, ":-"});
  // The range stops before the last token, which is the rule's end mark; a new " ." is added to
  // the queued text instead.
  const std::vector<Token> body = GrammarBody(t, arrow + 1, t.size() - 1, "S__0", "S");
  clause.insert(clause.end(), body.begin(), body.end());
  Engine.ReleaseLines();
  Engine.QueueLine(TokensText(clause) + " .");
  Engine.LibraryCompiling = true;  // the terminals' helpers have the library's names
  queuedLine_ = t.empty() ? 0 : t[0].line;  // the clause's tokens are placed at the rule's line
  RunTopLevel(QueueInput);
  queuedLine_ = 0;
  Engine.LibraryCompiling = false;
  Engine.ReleaseLines();
}

// Tokens is counted from 1 here and its end mark is at TokenCount, whereas the vector given to
// RunDeclaration starts at 0.
bool TCoding::StartsDeclaration() const {
  // [F, ...]. alone on its line loads the files
  auto wholeList = [&](int open) {
    int depth = 0;
    for (int i = open; i <= TokenCount; ++i) {
      if (Tokens[i].kind == TK_OPEN_LIST) ++depth;
      // The list must be followed directly by the end mark, so a goal that merely begins with a
      // list, such as [X] = Y, is left to the compiler.
      if (Tokens[i].kind == TK_CLOSE_LIST && --depth == 0) return i + 1 == TokenCount && Tokens[TokenCount].kind == TK_END;
    }
    return false;
  };
  if (TokenCount >= 1 && Tokens[1].kind == TK_OPEN_LIST) return mode_ != QueueInput && wholeList(1);
  if (Tokens[1].kind == TK_ATOM && mode_ != QueueInput)  // a grammar rule
    for (int i = 2; i <= TokenCount; ++i)
      if (IsRuleArrow(Tokens[i])) return true;
  if (TokenCount < 2 || (Tokens[1].kind != TK_NECK && Tokens[1].kind != TK_QUERY)) return false;
  if (Tokens[2].kind == TK_OPEN_LIST) return wholeList(2);
  if (Tokens[2].kind != TK_ATOM) return false;
  // a query loads files; a directive also declares
  if (Tokens[1].kind == TK_QUERY) return OneOf(Tokens[2].text, {"consult", "ensure_loaded"});
  return OneOf(Tokens[2].text, DeclarationWords);
}

std::string TCoding::TokensText(const std::vector<Token>& tokens) {
  std::string text;
  // A quote character inside the text is doubled, so it's is written 'it''s' and does not end
  // early when read back.
  auto quote = [&](char q, const std::string& inner) {
    text += q;
    for (char c : inner) text += c == q ? std::string(2, q) : std::string(1, c);
    text += q;
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    // Tokens are parted by a space so that neighbouring names or operators do not run together. A
    // name and its "(" must touch, because "foo (X)" is read with a space token between them,
    // which marks a different form.
    const bool tight = i == 0 || t.kind == TK_CLOSE || t.kind == TK_CLOSE_LIST || t.kind == TK_COMMA ||
                       t.kind == TK_BAR || tokens[i - 1].kind == TK_OPEN || tokens[i - 1].kind == TK_OPEN_LIST ||
                       tokens[i - 1].kind == TK_BAR || (t.kind == TK_OPEN && tokens[i - 1].kind == TK_ATOM);
    if (!tight) text += ' ';
    // A quoted token holds only the number of its text, which the engine keeps; the text itself
    // has to be fetched.
    if (t.kind == TK_SQUOTE || t.kind == TK_DQUOTE) quote(t.kind == TK_SQUOTE ? '\'' : '"', Engine.QuotedText(std::atoi(t.text.c_str())));
    else if (t.kind != TK_SPACE) text += t.text;
  }
  return text;
}

// The file name that a loading directive names: an atom, a quoted text, or names joined by "/".
std::string TCoding::FileSpecText(const std::vector<Token>& item) {
  std::string name;
  for (const Token& t : item) {
    // Pieces are joined with nothing between them, so the tokens dcg, / and basics give
    // "dcg/basics", the form used in KnownLibraries.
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
  // If no candidate below exists, the name as written is kept and ConsultFile is called with it.
  std::string chosen = wanted.string();
  std::error_code ec;
  // The empty extension comes first, so an exact name wins: "foo" is tried as foo, then foo.pl,
  // then foo.prl and so on.
  for (const char* extension : {"", ".pl", ".prl", ".pro", ".prolog"}) {
    std::string candidate = wanted.string() + extension;
    if (fs::is_regular_file(Engine.ResolvePath(candidate), ec)) {
      chosen = candidate;
      break;
    }
  }
  // Different spellings of one path, such as a/../f.pl and f.pl, normally reduce to the same
  // identity. The call also sets ec anew, so the test below does not see an error left by the
  // search above.
  fs::path identity = fs::weakly_canonical(Engine.ResolvePath(chosen), ec);
  if (once && !ec && loaded_.count(identity.string())) return;
  ConsultFile(chosen);
}

void TCoding::RunDeclaration(const std::vector<Token>& t) {
  // t: the sentence's tokens, its end mark last
  if (t[0].kind == TK_ATOM && FindTop(t, 0, t.size(), TK_NONE, "-->") < t.size()) return RunGrammarRule(t);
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
      // library(lists) is the tokens library, (, lists, ), so the name lies between the second
      // token and the last. No file is loaded for it; an unknown name only gives a warning.
      if (item.size() >= 3 && item[0].kind == TK_ATOM && item[0].text == "library" && item[1].kind == TK_OPEN) {
        std::string library = FileSpecText(Tokens_(item.begin() + 2, item.end() - 1));
        if (!OneOf(library, KnownLibraries)) host.ShowWarning(MessageText(Msg::UnknownLibrary, library));
        continue;
      }
      // Items has already flattened the import list, so in use_module(f, [p/1, q/2]) the items
      // after f are predicate indicators and must not be opened as files.
      if (word == "use_module" && &item != &items.front()) continue;  // the import list
      // consult and include load the file every time; the other words skip one that is already in
      // loaded_.
      LoadFile(FileSpecText(item), word != "consult" && word != "include");
    }
    return;
  }
  if (word == "dynamic" || word == "table") {
    for (const Tokens_& item : items) {
      // Only name/number is taken, as in foo/2; an item of another shape is passed over without a
      // message.
      if (item.size() < 3 || item[0].kind != TK_ATOM || item[1].text != "/" || item[2].kind != TK_NUMBER) continue;
      const std::string indicator = item[0].text + "/" + item[2].text;
      if (word == "dynamic") Engine.NoteDynamic(item[0].text, std::atoi(item[2].text.c_str()));
      else host.ShowWarning(MessageText(Msg::TablingUnavailable, indicator));
    }
  } else if (word == "expects_dialect" && !items.empty()) {  // the rest of the file in that mode
    // The compiler reads this flag in CompileSegment, where it turns on standard precedence and
    // the standard reading of goals. Each name but this one switches it on.
    StandardMode = FileSpecText(items[0]) != "quorvel";
  } else if (word == "initialization" && !items.empty()) {
    const std::string goal = TokensText(items[0]);
    // In initialization(main, main) the first item is the goal and the second asks for a halt
    // after it.
    const bool thenHalt = items.size() > 1 && FileSpecText(items[1]) == "main";
    // While a file is being read the goal is only stored, since clauses it needs may come later in
    // the file; elsewhere it runs at once.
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
  // The flag must cover just this run; left set, it would also silence the answers of later
  // queries.
  Engine.QuietAnswers = true;
  RunTopLevel(QueueInput);
  Engine.QuietAnswers = false;
  Engine.ReleaseLines();
  // The halt is requested after the run, whether the goal succeeded or failed.
  if (thenHalt) HaltRequested = true;
}

}  // namespace quorvel
