/*
 * Answers a web request by running its query against a compiled program and turning the engine's
 * events into either a tag text or JSON. Dispatch resets the response, picks the format, checks
 * the path and hands over to the tag action or JsonAction. Both load the program first and then
 * call RunQuery, whose callbacks come back into the module while it runs: solutions are collected,
 * and the response is built once the run has reported them. The first Send of a request wins, so
 * later fallbacks can be attempted freely. RunVornex wraps this for a single CGI request, with an
 * alarm as backstop, or passes control to the FastCGI loop.
 */
#include "VornexStarter.h"

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <tuple>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "WebMessages.h"

namespace quorvel {

namespace {

bool IsBlank(const std::string& s) { return TrimControls(s).empty(); }

std::string ErrorBody(const std::string& message) { return "<error errorMsg=\"" + message + "\" />"; }

// The printout form must not be read as the no-solution line.
void ReplaceNoTag(std::string& body) {
  // Printed text can itself start with "<no />", which a client would take for a failed query.
  // Only the start of the body matters: "<no />abc" becomes "no_tagabc".
  if (body.size() >= 6 && SameIgnoringCase(body.substr(0, 6), "<no />")) body.replace(0, 6, "no_tag");
  else if (body.size() >= 5 && SameIgnoringCase(body.substr(0, 5), "<no/>")) body.replace(0, 5, "noTag");
}

// The path info decides when there is one. Otherwise the script name has to end with the action,
// whatever directory precedes it and in either letter case.
bool IsActionPath(const cgi::Request& r) {
  const std::string action = "/goProlog";
  if (!r.pathInfo.empty()) return SameIgnoringCase(r.pathInfo, action);
  return r.scriptName.size() >= action.size() &&
         SameIgnoringCase(r.scriptName.substr(r.scriptName.size() - action.size()), action);
}

}  // namespace

namespace {

// A whole number of bytes from the environment, or `fallback` when it is unset or not one.
size_t ByteSetting(const cgi::EnvFunction& env, const char* name, size_t fallback) {
  const char* text = env(name);
  if (!text || !*text) return fallback;
  size_t v = 0;
  for (const char* c = text; *c; ++c) {
    // The bound is tested before multiplying, so v * 10 + 9 still fits in size_t. One character
    // that is not a digit rejects the whole value: "12k" gives the fallback, not 12.
    if (!std::isdigit(static_cast<unsigned char>(*c)) || v > (SIZE_MAX - 9) / 10) return fallback;
    v = v * 10 + static_cast<size_t>(*c - '0');
  }
  // Zero also means the fallback, so a limit cannot be set to nothing by this route.
  return v > 0 ? v : fallback;
}

// Adds to the list without clearing it, so origins from the environment and from the file are
// merged.
void AddOrigins(std::vector<std::string>& origins, const std::string& text) {
  std::string word;
  // Runs one step past the end, where a virtual blank closes the last word.
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    // A comment runs to the end of its line. c keeps the '#', so the test below still closes a
    // word that stood directly before it: "a, b#c" yields a and b.
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    }
    if (c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r' || c == '#') {
      if (!word.empty()) origins.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
}

}  // namespace

// Starts from the defaults in the struct, and a setting that cannot be used leaves its default in
// place.
TServiceSettings TServiceSettings::Read(const cgi::EnvFunction& env, const std::string& programDir) {
  TServiceSettings s;
  if (const char* text = env("VORNEX_TIME_LIMIT")) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // The whole text must be a number, and it can only lower the limit: "2.5" is taken, while
    // "45", "10s", "nan" and "inf" keep the default of 30.
    if (end != text && *end == '\0' && v > 0 && v < s.timeLimit) s.timeLimit = v;
  }
  s.answerLimit = ByteSetting(env, "VORNEX_ANSWER_LIMIT", s.answerLimit);
  s.dumpLimit = ByteSetting(env, "VORNEX_DUMP_LIMIT", s.dumpLimit);
  s.dataLimit = ByteSetting(env, "VORNEX_DATA_LIMIT", s.dataLimit);
  if (const char* text = env("VORNEX_ALLOWED_ORIGINS")) AddOrigins(s.allowedOrigins, text);
  const char* filesDir = env("VORNEX_DIR");
  const std::string dir = filesDir && *filesDir ? filesDir : programDir;
  if (!dir.empty()) {
    // A file that does not exist reads as empty text and adds no origin.
    std::ifstream in(dir + "/allowed-origins");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    AddOrigins(s.allowedOrigins, text);
  }
  return s;
}

// Delegates with default settings except for the time limit, which is taken as given: the upper
// bound of 30 is applied in TServiceSettings::Read, not here.
TWebPrologModule::TWebPrologModule(const std::string& programPath, double timeLimitSeconds)
    : TWebPrologModule(programPath, [&] {
        TServiceSettings s;
        s.timeLimit = timeLimitSeconds;
        return s;
      }()) {}

TWebPrologModule::TWebPrologModule(const std::string& programPath, const TServiceSettings& settings)
    : programPath_(programPath), settings_(settings) {
  // The callbacks hold this object's address, so the module must stay where it was constructed
  // while WebProlog can fire events.
  WebProlog.OnAnswersReady = [this](void* sender, int code, int serial, const std::string& result,
                                    const std::string& printout) {
    WebPrologAnswersReady(sender, code, serial, result, printout);
  };
  WebProlog.OnOneAnswerReady = [this](void* sender, int total) { WebPrologOneAnswerReady(sender, total); };
  ApplySettings(settings);
}

// Tells a bound of the service from an ordinary query error. It reflects the latest run, so ask
// during its error event or after RunQuery returns.
bool TWebPrologModule::ServiceLimitHit() const {
  const TPcom::ErrorKind kind = WebProlog.LastErrorKind();
  return kind == TPcom::ErrorKind::TimeLimit || kind == TPcom::ErrorKind::Limit;
}

// Leaves the content type alone, which is why the JSON paths set it after sending.
void TWebPrologModule::Send(const std::string& content, int status) {
  if (sent_) return;  // one response per request
  sent_ = true;
  response_.status = status;
  response_.content = content;
}

void TWebPrologModule::SendError(const std::string& message) { Send(ErrorBody(message)); }

// The module may serve several requests in turn, so the state of the previous response is cleared
// before anything can call Send.
cgi::Response TWebPrologModule::Dispatch(const cgi::Request& request) {
  sent_ = false;
  response_ = cgi::Response{};
  json_ = false;
  // Comes before the format is chosen, so a refused program name is answered in the tag format and
  // without origin headers.
  WebModuleCreate();
  if (!nameAccepted_) return response_;
  json_ = WantsJson(request);
  // Comes before the path check: a well-formed OPTIONS request is answered for whatever path it
  // names.
  if (request.method == "OPTIONS" && request.problem.empty()) {
    AnswerPreflight(request);
    return response_;
  }
  if (!request.problem.empty()) {
    Reject("request", 400, request.problem, 400);
  } else if (!IsActionPath(request)) {
    Reject("request", 404, WebText(WebMsg::NotFound), 404);
  } else {
    bool handled = false;
    WebModule1WebAction1Action(request, handled);
  }
  // Catches an action that returned without sending, so that the caller does not get an empty
  // response.
  if (!sent_) Reject("request", 400, WebText(WebMsg::NoAnswer));
  AddOriginHeaders(request);
  return response_;
}

// The two formats can carry different statuses. A missing program file, for example, is 404 in
// JSON but 200 in the tag format, where the client finds the error in the body.
void TWebPrologModule::Reject(const char* kind, int status, const std::string& message, int tagStatus) {
  if (!json_) {
    Send(ErrorBody(message), tagStatus);
    return;
  }
  // Without this test the content type of a response already sent in another form would be
  // overwritten below.
  if (sent_) return;
  Send(TJsonAnswer::ErrorBody(kind, message), status);
  response_.contentType = "application/json; charset=utf-8";
}

// Must run before a program is loaded, since it opens the engine and sets FProgramDir, from which
// the program and data paths are built.
void TWebPrologModule::WebModuleCreate() {
  std::filesystem::path path(programPath_);
  std::string name = path.filename().string();
  nameAccepted_ = SameIgnoringCase(name, "Vornex.exe") || SameIgnoringCase(name, "Vornex");
  if (!nameAccepted_) {
    SendError(WebText(WebMsg::WrongFileName));
    return;
  }
  WebProlog.Open();
  FProgramDir = path.parent_path().string();
  // An installed program's prolog/ and data/ are where the web server's configuration says.
  if (const char* dir = std::getenv("VORNEX_DIR"); dir && *dir) {
    FProgramDir = dir;
    std::error_code ec;
    // A wrong directory is only logged. The service carries on with it, and requests are then told
    // that their program file does not exist.
    if (!std::filesystem::is_directory(FProgramDir, ec))
      std::fprintf(stderr, "Vornex: VORNEX_DIR %s is not a directory\n", dir);
  }
  WebProlog.SetDataDir(FProgramDir + "/data");
}

// The tag form of the action. The query is split into elements, checked for "?-" and a period, and
// joined again before the program is loaded, so a malformed query costs no load.
void TWebPrologModule::WebModule1WebAction1Action(const cgi::Request& request, bool& handled) {
  const cgi::Fields& fields = request.method == "POST" ? request.contentFields : request.queryFields;
  if (json_) {
    JsonAction(fields);
    handled = true;
    return;
  }
  const std::string prologFile = Unquote(cgi::FieldValue(fields, "myPrologFile"));
  const std::string onlyPrintout = Unquote(cgi::FieldValue(fields, "onlyPrintout"));
  std::string decoded;
  // Decoding comes before Unquote, so that outer quotes written as character references are
  // stripped too.
  if (!cgi::HtmlDecode(cgi::FieldValue(fields, "myQuery"), decoded)) {
    SendError(WebText(WebMsg::BadCharacterReference));
    return;
  }
  const std::string query = Unquote(decoded);

  std::vector<std::string> elements;
  if (!SplitElements(query, elements)) return;
  const std::string first = elements.empty() ? std::string() : elements[0];
  if (!SameIgnoringCase(first, "?-")) {
    SendError(WebText(WebMsg::NotBeginWithQuery, {first}));
    return;
  }
  std::string text;
  bool ended = false;
  // Joins up to the first "." element and drops what follows: "?- a(X). b(Y)." runs as "?-a(X).".
  // A period inside quotes or brackets belongs to a larger element and does not end the query.
  for (const std::string& e : elements) {
    text += e;
    if (e == ".") {
      ended = true;
      break;
    }
  }
  if (!ended) {
    SendError(WebText(WebMsg::NoPeriod));
    return;
  }
  if (!LoadNamedProgram(prologFile)) return;

  // Set before RunQuery because the answer callbacks read it during the run.
  FOnlyPrintout = SameIgnoringCase(onlyPrintout, "true") || SameIgnoringCase(onlyPrintout, "yes");
  FAnswerList.clear();
  WebProlog.RunQuery(text);
  // a run that ended without any answer still gets its response, at once
  if (!sent_) SendError(ServiceLimitHit() ? WebProlog.FLastError : std::string(WebText(WebMsg::NoAnswer)));
  FAnswerList.clear();
  handled = true;
}

// Reads the field the same way as both actions do, so the file loaded ahead is the one the request
// will ask for.
std::string TWebPrologModule::ProgramFileOf(const cgi::Request& request) {
  const cgi::Fields& fields = request.method == "POST" ? request.contentFields : request.queryFields;
  return Unquote(cgi::FieldValue(fields, "myPrologFile"));
}

void TWebPrologModule::ApplySettings(const TServiceSettings& settings) {
  settings_ = settings;
  WebProlog.SetTimeLimit(settings.timeLimit);
  WebProlog.SetAnswerLimit(settings.answerLimit);
  WebProlog.SetDumpLimits(settings.dumpLimit, settings.dataLimit);
}

// For a process that runs no query itself: KeepsCleanImage lets a later load of the unchanged file
// be skipped, which would be wrong once a query had altered the engine.
bool TWebPrologModule::PrepareProgram(const std::string& prologFile) {
  WebModuleCreate();
  const std::string path = FProgramDir + "/prolog/" + prologFile;
  std::error_code ec;
  if (!nameAccepted_ || !IsPlainFileName(prologFile) || !std::filesystem::is_regular_file(path, ec)) return false;
  WebProlog.KeepsCleanImage = true;
  return WebProlog.LoadProgram(path) == 1;
}

// Sets up its own response state, since the request may not have passed through this object's
// Dispatch. In the tag format both failures go out with status 200.
cgi::Response TWebPrologModule::FailureResponse(const cgi::Request& request, bool timedOut) {
  sent_ = false;
  response_ = cgi::Response{};
  json_ = WantsJson(request);
  if (timedOut) Reject("time_limit", 503, WebText(WebMsg::QueryOutOfTime));
  else Reject("run", 500, WebText(WebMsg::EndedWithoutAnswer));
  AddOriginHeaders(request);
  return response_;
}

bool TWebPrologModule::LoadNamedProgram(const std::string& prologFile) {
  const std::string path = FProgramDir + "/prolog/" + prologFile;
  std::error_code ec;
  // The name is checked before the file system is asked, so a name containing a path separator is
  // refused without being looked up.
  if (!IsPlainFileName(prologFile) || !std::filesystem::is_regular_file(path, ec)) {
    Reject("file", 404, WebText(WebMsg::FileDoesNotExist, {prologFile}));
    return false;
  }
  // If the load has already reported an error in the tag format, that answer stands and this
  // Reject has no effect.
  if (WebProlog.LoadProgram(path) != 1) {
    Reject("file", 500, WebText(WebMsg::CannotLoad, {prologFile}));
    return false;
  }
  return true;
}

namespace {

// A paging field: empty gives `fallback`; otherwise a whole number up to a million, or false.
bool PagingField(const std::string& text, int fallback, int& value) {
  if (text.empty()) {
    value = fallback;
    return true;
  }
  // Seven digits at most keep the sum below within int. "1000000" passes, "1000001" fails on the
  // last line, and "-1" fails as a sign is not a digit, so a negative value can only be the
  // fallback.
  if (text.size() > 7) return false;
  value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  return value <= 1000000;
}

// Everything not listed, the Limit kind included, is reported as "run" with status 422.
std::string JsonKind(TPcom::ErrorKind kind, int& status) {
  switch (kind) {
    case TPcom::ErrorKind::Syntax: status = 400; return "syntax";
    case TPcom::ErrorKind::TimeLimit: status = 503; return "time_limit";
    case TPcom::ErrorKind::File: status = 500; return "file";
    default: status = 422; return "run";
  }
}

}  // namespace

// Unlike the tag form, the query goes to the engine as typed apart from trimming, without being
// split into elements.
void TWebPrologModule::JsonAction(const cgi::Fields& fields) {
  const std::string prologFile = Unquote(cgi::FieldValue(fields, "myPrologFile"));
  const std::string query = TrimControls(cgi::FieldValue(fields, "myQuery"));
  // A limit of -1 stands for no limit.
  int offset = 0, limit = -1;
  for (auto [name, fallback, value] : {std::tuple<const char*, int, int*>{"offset", 0, &offset}, {"limit", -1, &limit}}) {
    if (!PagingField(TrimControls(cgi::FieldValue(fields, name)), fallback, *value)) {
      Reject("request", 400, WebText(WebMsg::BadPaging, {name}));
      return;
    }
  }
  if (query.compare(0, 2, "?-") != 0) {
    Reject("request", 400, WebText(WebMsg::NotBeginWithQuery, {query}));
    return;
  }
  // Loading happens while jsonRunning_ is false, so its error events are ignored and the failure
  // is answered once, with the file's name.
  if (!LoadNamedProgram(prologFile)) return;

  jsonAnswer_.Begin(offset, limit);
  jsonError_.clear();
  jsonEvents_ = 0;
  WebProlog.KeepTextBytes = true;
  // Goes one solution past the page: offset 20 and limit 10 stop the run at 31. The extra one also
  // keeps offset 0 with limit 0 from giving 0, which would mean no cap.
  WebProlog.SetSolutionCap(limit >= 0 ? offset + limit + 1 : 0);
  jsonRunning_ = true;
  const auto start = std::chrono::steady_clock::now();
  WebProlog.RunQuery(query);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  jsonRunning_ = false;
  // Restored so that a later tag query on the same component runs without a cap and with the usual
  // byte filtering.
  WebProlog.SetSolutionCap(0);
  WebProlog.KeepTextBytes = false;

  // An error outweighs solutions already collected. The printout gathered so far still goes out
  // with it.
  if (!jsonError_.empty()) {
    int status = 422;
    const std::string kind = JsonKind(WebProlog.LastErrorKind(), status);
    Send(TJsonAnswer::ErrorBody(kind, jsonError_, jsonAnswer_.Printout()), status);
  } else if (jsonEvents_ == 0) {
    Reject("request", 400, WebText(WebMsg::NoAnswer));
    return;
  } else {
    Send(jsonAnswer_.Body(ms), 200);
  }
  response_.contentType = "application/json; charset=utf-8";
}

// An explicit format field decides alone: any value other than "json" selects the tag form, even
// if the Accept header names JSON. Without the field, finding the type anywhere in that header is
// enough.
bool TWebPrologModule::WantsJson(const cgi::Request& request) const {
  const cgi::Fields& fields = request.method == "POST" ? request.contentFields : request.queryFields;
  const std::string format = TrimControls(cgi::FieldValue(fields, "format"));
  if (!format.empty()) return SameIgnoringCase(format, "json");
  std::string accept = request.accept;
  for (char& c : accept) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return accept.find("application/json") != std::string::npos;
}

// Origins are compared exactly, including letter case. An entry "*" admits any origin that is not
// empty.
bool TWebPrologModule::OriginAllowed(const std::string& origin) const {
  if (origin.empty()) return false;
  for (const std::string& allowed : settings_.allowedOrigins)
    if (allowed == "*" || allowed == origin) return true;
  return false;
}

void TWebPrologModule::AddOriginHeaders(const cgi::Request& request) {
  if (settings_.allowedOrigins.empty()) return;
  // Sent even when the origin is refused, because the response depends on that header and a cache
  // must not reuse it for another origin.
  response_.headers.emplace_back("Vary", "Origin");
  if (OriginAllowed(request.origin)) response_.headers.emplace_back("Access-Control-Allow-Origin", request.origin);
}

// Fills the response directly instead of through Send. Without an Origin header it is a plain
// OPTIONS request and gets the Allow list; a refused origin gets 403 and no access headers.
void TWebPrologModule::AnswerPreflight(const cgi::Request& request) {
  sent_ = true;
  response_.status = 204;
  if (request.origin.empty()) {
    response_.headers.emplace_back("Allow", "GET, POST, HEAD, OPTIONS");
    return;
  }
  if (!OriginAllowed(request.origin)) {
    response_.status = 403;
    response_.content = json_ ? TJsonAnswer::ErrorBody("request", WebText(WebMsg::OriginRefused, {request.origin}))
                              : ErrorBody(WebText(WebMsg::OriginRefused, {request.origin}));
    if (json_) response_.contentType = "application/json; charset=utf-8";
    return;
  }
  AddOriginHeaders(request);
  response_.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST");
  response_.headers.emplace_back("Access-Control-Allow-Headers", "Content-Type, Accept");
  response_.headers.emplace_back("Access-Control-Max-Age", "600");
}

// Called by the engine in the middle of RunQuery. In JSON it only gathers, and JsonAction sends
// afterwards; in the tag format, failure and error are sent from here.
void TWebPrologModule::WebPrologAnswersReady(void*, int y1n2e3, int serialOrder, const std::string& resultString,
                                             const std::string& printoutStr) {
  if (json_) {
    if (!jsonRunning_) return;  // a load's error: the action answers it with the file's name
    if (y1n2e3 == 1) jsonAnswer_.Solution(WebProlog.ReportedLines, printoutStr);
    else if (y1n2e3 == 2) jsonAnswer_.AddPrintout(printoutStr);
    else if (jsonError_.empty()) {
      // Only the first error is kept. The output not yet handed over with an answer is added, so
      // that text printed before the error is not lost.
      jsonError_ = WebProlog.FLastError;
      jsonAnswer_.AddPrintout(WebProlog.PendingPrintout());
    }
    if (y1n2e3 != 3) ++jsonEvents_;
    return;
  }
  // Solutions are held back because each line carries the total, which is not known until
  // WebPrologOneAnswerReady.
  if (y1n2e3 == 1) {
    if (FOnlyPrintout)
      FAnswerList.push_back(printoutStr);
    else
      FAnswerList.push_back(FormatBinding(resultString) + " printout=\"" + TrimControls(printoutStr) +
                            "\" serial=\"" + std::to_string(serialOrder) + "\"");
  } else if (y1n2e3 == 2) {
    Send("<no />");
  } else {
    SendError(ServiceLimitHit() ? WebProlog.FLastError : std::string(WebText(WebMsg::QueryProcessError)));
  }
}

// Writes the collected answers with the final count: after two solutions both lines say total="2".
// If an error or "<no />" has already been sent, Send drops this body.
void TWebPrologModule::WebPrologOneAnswerReady(void*, int answerTotal) {
  if (json_) return;
  std::string body;
  for (const std::string& e : FAnswerList) {
    if (FOnlyPrintout) body += e + "\r\n";
    else body += "<yes " + e + " total=\"" + std::to_string(answerTotal) + "\" /> \r\n";
  }
  ReplaceNoTag(body);
  Send(body);
}

std::string TWebPrologModule::Unquote(const std::string& text) {
  std::string s = TrimControls(text);
  // Removes one pair of single quotes. The size test keeps a lone quote from counting as both
  // ends.
  if (s.size() > 1 && s.front() == '\'' && s.back() == '\'') s = TrimControls(s.substr(1, s.size() - 2));
  return s;
}

// Cuts the query into marks, quoted texts and terms. A bracketed part stays attached to the name
// before it, so "?- p(a, b), !." gives "?-", "p(a, b)", ",", "!" and ".".
bool TWebPrologModule::SplitElements(const std::string& query, std::vector<std::string>& list) {
  list.clear();
  const std::string q = "      " + query + "      ";
  const size_t n = q.size();
  std::string token;
  auto add = [&] {
    if (!IsBlank(token)) list.push_back(token);
    token.clear();
  };
  for (size_t i = 0; i < n; ++i) {
    const char c = q[i];
    switch (c) {
      case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
        break;
      case '!': case ',': case '.': case ';':
        add();
        list.emplace_back(1, c);
        break;
      case '?':
        add();
        if (i + 1 < n && q[i + 1] == '-') {
          list.emplace_back("?-");
          ++i;
        } else {
          list.emplace_back("?");
        }
        break;
      case '"': case '\'': {
        add();
        const char other = c == '"' ? '\'' : '"';
        token = c;
        size_t j = i + 1;
        bool closed = false;
        for (; j < n; ++j) {
          token += q[j];
          if (q[j] != c) continue;
          // A doubled quote stands for one inside the text, so 'it''s' stays one element with both
          // quotes kept.
          if (j + 1 < n && q[j + 1] == c) {
            token += q[++j];
            continue;
          }
          // A quote directly between two quotes of the other kind is content too: in "a'"'b" the
          // middle double quote does not close the text.
          if (q[j - 1] == other && j + 1 < n && q[j + 1] == other) continue;
          closed = true;
          break;
        }
        // The elements before an unclosed quote are kept. If no period is among them, the action
        // answers that the period is missing.
        if (!closed) {
          token.clear();
          return true;
        }
        i = j;
        list.push_back(token);
        token.clear();
        break;
      }
      case '(': case '[': {
        const char close = c == '(' ? ')' : ']';
        token += c;
        int depth = 1;
        size_t j = i + 1;
        for (; j < n && depth > 0; ++j) {
          token += q[j];
          // Only brackets of the opening kind are counted: for "f([a], g(b))" the depth goes 1, 2,
          // 1, 0, and the square brackets pass as text.
          depth += q[j] == c ? 1 : q[j] == close ? -1 : 0;
        }
        if (depth > 0) {
          add();
          SendError(WebText(c == '(' ? WebMsg::ParenthesesNotPaired : WebMsg::BracketNotPaired));
          return false;
        }
        // The loop has stopped one past the closing bracket, and the outer ++i will step over it.
        i = j - 1;
        list.push_back(token);
        token.clear();
        break;
      }
      case ')': case ']':
        SendError(WebText(c == ')' ? WebMsg::ParenthesesNotPaired : WebMsg::BracketNotPaired));
        return false;
      default:
        token += c;
    }
  }
  // Text after the last mark is not added. The caller reads no further than the first ".", so a
  // complete query loses nothing.
  return true;
}

// Splits at the first '=' only and doubles quotes in the value: X = a="b" becomes X="a=""b""".
// Blank text, as from a query without variables, gives an empty string.
std::string TWebPrologModule::FormatBinding(const std::string& text) {
  if (IsBlank(text)) return {};
  size_t eq = text.find('=');
  std::string name = TrimControls(eq == std::string::npos ? text : text.substr(0, eq));
  std::string value = eq == std::string::npos ? std::string() : TrimControls(text.substr(eq + 1));
  std::string doubled;
  for (char c : value) {
    doubled += c;
    if (c == '"') doubled += c;
  }
  return name + "=\"" + doubled + "\"";
}

// ---- the program

namespace {

// Shared with the signal handler, hence the type: it marks that one side has begun to write, so
// the other does not add a second response.
volatile sig_atomic_t responseStarted = 0;
// Formatted in advance, because a signal handler must not allocate memory.
std::string* timeOutResponse = nullptr;

// write may take only part of the bytes, so it is repeated from where it stopped. An error, such
// as a closed pipe, ends the attempt.
void WriteAll(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The last resort when a run does not come back at all (stuck outside the machine's loop).
void OnAlarm(int) {
  // From here on the handler uses only write and _exit, which are allowed in a signal handler
  // whatever the interrupted code was doing.
  if (!responseStarted && timeOutResponse) {
    responseStarted = 1;
    const std::string& r = *timeOutResponse;
    size_t done = 0;
    while (done < r.size()) {
      ssize_t n = ::write(STDOUT_FILENO, r.data() + done, r.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  // Skips destructors and exit handlers, which could hang or fail on an engine interrupted
  // halfway.
  _exit(0);
}

}  // namespace

int RunVornex() {
  // Large buffers from the heap rather than fresh mappings: a freed buffer's pages
  // are then reused by the next, and each new page costs a fault.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  std::error_code ec;
  std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
  // When the program's own path cannot be found, the empty path goes on, and the module later
  // refuses it as a wrong file name.
  if (!IsStartedByCgi()) return RunFastCgi(ec ? std::string() : self.string());
  const cgi::EnvFunction env = [](const char* name) { return static_cast<const char*>(std::getenv(name)); };
  const TServiceSettings settings = TServiceSettings::Read(env, ec ? std::string() : self.parent_path().string());
  const double limit = settings.timeLimit;

  cgi::Response timeOut;
  timeOut.content = ErrorBody(WebText(WebMsg::QueryOutOfTime));
  // Static, since the handler reads it through the pointer for as long as the process lives.
  static std::string lastResort = cgi::FormatResponse(timeOut);
  timeOutResponse = &lastResort;
  signal(SIGALRM, OnAlarm);
  // Writing to a client that has gone away then returns an error, which ends WriteAll, instead of
  // killing the process.
  signal(SIGPIPE, SIG_IGN);
  // Armed before the request is read, so a stalled body is covered as well. The extra two seconds
  // let the engine's own time limit answer first: a limit of 2.5 gives 5, 30 gives 32.
  alarm(static_cast<unsigned>(std::ceil(limit)) + 2);

  cgi::Request request = cgi::ReadRequest(
      env,
      [](char* buffer, size_t n) -> size_t {
        for (;;) {
          ssize_t got = ::read(STDIN_FILENO, buffer, n);
          if (got >= 0) return static_cast<size_t>(got);
          // An interrupted read is repeated; any other error counts as the end of the input.
          if (errno != EINTR) return 0;
        }
      },
      [] {
        // Tests for input beyond the expected body. The zero timeout makes poll return at once, so
        // a client that keeps the connection open does not block the request.
        pollfd p{STDIN_FILENO, POLLIN, 0};
        char extra;
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && ::read(STDIN_FILENO, &extra, 1) == 1;
      });

  // The process ends with the answer, so the module and its engine are left for the
  // system to take back: freeing them one by one would only delay the exit.
  static auto* module = new TWebPrologModule(ec ? std::string() : self.string(), settings);
  cgi::Response response = module->Dispatch(request);
  std::string bytes = cgi::FormatResponse(response);
  // The response is formatted in full and then cut after the blank line that ends the headers, so
  // HEAD gets the headers of the real answer without its body.
  if (request.method == "HEAD") bytes.resize(bytes.find("\r\n\r\n") + 4);
  // Cancelled before writing begins; otherwise the handler's _exit could cut the answer off in the
  // middle.
  alarm(0);
  if (responseStarted) return 0;
  responseStarted = 1;
  WriteAll(bytes);
  return 0;
}

}  // namespace quorvel
