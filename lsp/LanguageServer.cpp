/*
 * Answers language server requests about Prolog sources from an analysis of whole programs. Handle
 * parses a message, checks the server's state and lets Dispatch pick the handler; the result or a
 * thrown RequestError becomes the reply passed to write_. Open documents hold the editor's text,
 * which wins over the disk. Files are grouped into units: UnitKey finds a file's unit by the
 * project files beside it, MarkStale flags the unit, and Analysed rebuilds it when a query or
 * PublishChanges needs it. Handle does not call PublishChanges itself, so its caller decides when
 * diagnostics are computed and sent.
 */
#include "LanguageServer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "BuiltinHelp.h"
#include "ProjectFile.h"
#include "machine/Cell.h"

namespace quorvel {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// The codes are fixed by JSON-RPC, and ServerNotInitialized by the language server protocol;
// clients compare the numbers, so they must not change.
enum ErrorCode {
  ParseError = -32700,
  InvalidRequest = -32600,
  MethodNotFound = -32601,
  InvalidParams = -32602,
  InternalError = -32603,
  ServerNotInitialized = -32002,
};

// Thrown from any depth below Dispatch. Handle turns it into an error reply, or drops it when the
// message was a notification.
struct RequestError {
  int code;
  std::string message;
};

// The result refers into j, so it is valid only while j lives unchanged. A missing key and a value
// of another type are refused alike.
const std::string& Text(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) throw RequestError{InvalidParams, std::string("\"") + key + "\" must be a string"};
  return it->get_ref<const std::string&>();
}

// The bound of 2^30 keeps the value within int and leaves room for the 1 that PlaceOf adds.
// Negative numbers and fractions are refused.
int Number(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 1 << 30)
    throw RequestError{InvalidParams, std::string("\"") + key + "\" must be a whole number"};
  return it->get<int>();
}

const nlohmann::json& Object(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_object()) throw RequestError{InvalidParams, std::string("\"") + key + "\" must be an object"};
  return *it;
}

// The match is case-sensitive: "a.PPP" counts, "a.ppp" does not. Only the folder scan in
// WorkspaceSymbols asks; a file the editor opens may have any extension.
bool IsSourceFile(const fs::path& p) {
  const std::string e = p.extension().string();
  return e == ".prl" || e == ".PPP" || e == ".pl" || e == ".pro" || e == ".prolog";
}

// Yields the lines without their LF or CRLF, so that indexes agree with the editor's line numbers.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // getline reports no line after a final newline, yet the cursor can stand there: "a\n" gives "a"
  // and "". An empty text gives one empty line.
  if (text.empty() || text.back() == '\n') lines.emplace_back();
  return lines;
}

// Plain ASCII ranges keep the answer independent of the locale. A byte of a non-ASCII character is
// no name character, so UriFromPath escapes it and Completion ends its prefix there.
bool NameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string Indicator(const std::string& name, int arity) { return name + "/" + std::to_string(arity); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Returns an empty string for whatever is not an absolute local path; callers test for that
// instead of catching an error.
std::string PathFromUri(const std::string& uri) {
  const std::string scheme = "file://";
  if (uri.compare(0, scheme.size(), scheme) != 0) return {};
  std::string path;
  for (size_t i = scheme.size(); i < uri.size(); ++i) {
    // Both digits must be present and valid: "%20" gives 2 * 16 + 0 = 32, a space, while "%zz" is
    // kept as it stands.
    if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 && HexValue(uri[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  // file://host/path names a host; only local files are ours
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return {};
  // Paths are the keys of documents_ and unitOf_, so "/a/./b.pl" and "/a/b.pl" must become one.
  // This works on the text alone and does not resolve symbolic links.
  return fs::path(path).lexically_normal().string();
}

std::string UriFromPath(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // The bytes are taken unsigned, or those from 128 up could be negative and c >> 4 would index
  // outside hex. A UTF-8 "é" becomes "%C3%A9".
  for (unsigned char c : path) {
    if (NameChar(static_cast<char>(c)) || c == '/' || c == '-' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

// ---- messages

void TLanguageServer::Handle(const std::string& message) {
  // The last argument turns exceptions off; bad input comes back as a discarded value, tested
  // next.
  json m = json::parse(message, nullptr, false);
  if (m.is_discarded()) return RespondError(nullptr, ParseError, "the message is not JSON");
  if (!m.is_object()) return RespondError(nullptr, InvalidRequest, "a message must be a JSON object");
  auto id = m.find("id");
  const bool request = id != m.end();
  if (request && !id->is_string() && !id->is_number_integer())
    return RespondError(nullptr, InvalidRequest, "a request's id must be a number or a string");
  auto method = m.find("method");
  if (method == m.end()) return;  // an answer to a request of ours: we send none
  if (!method->is_string()) return RespondError(request ? *id : json(nullptr), InvalidRequest, "\"method\" must be a string");
  const std::string& name = method->get_ref<const std::string&>();
  json params = m.value("params", json::object());
  if (params.is_null()) params = json::object();

  // Tested before the state checks, so it works before initialize and after shutdown. It only sets
  // a flag and sends no reply.
  if (name == "exit") {
    exited_ = true;
    return;
  }
  // A message without an id is a notification and must get no reply, not even an error; here and
  // below it is dropped silently.
  if (!initialized_ && name != "initialize") {
    if (request) RespondError(*id, ServerNotInitialized, "the server is not initialized");
    return;
  }
  if (shutdown_) {
    if (request) RespondError(*id, InvalidRequest, "the server is shut down");
    return;
  }
  try {
    bool isError = false;
    json result = Dispatch(name, params, isError);
    if (isError) {
      if (request) RespondError(*id, MethodNotFound, "unknown method " + name);
    } else if (request) {
      Respond(*id, std::move(result));
    }
  } catch (const RequestError& e) {
    if (request) RespondError(*id, e.code, e.message);
  } catch (const json::exception& e) {
    // Reached when a field has an unexpected type, such as a number for "query" in
    // WorkspaceSymbols, where value() throws.
    if (request) RespondError(*id, InvalidParams, e.what());
  }
}

// The id is null because no request could be read whose id the reply might carry.
void TLanguageServer::RefuseUnreadable(const std::string& problem) {
  RespondError(nullptr, ParseError, "unreadable message: " + problem);
}

json TLanguageServer::Dispatch(const std::string& method, const json& params, bool& isError) {
  // An array passes, but lookups by key find nothing in it, so the handlers that need a field
  // refuse it with InvalidParams.
  if (!params.is_object() && !params.is_array()) throw RequestError{InvalidParams, "\"params\" must be an object"};
  if (method == "initialize") {
    if (params.is_object()) {
      auto root = params.find("rootUri");
      // rootUri wins; a null one falls through to rootPath. A URI that is not a local file leaves
      // root_ empty, and WorkspaceSymbols then scans no folder.
      if (root != params.end() && root->is_string()) root_ = PathFromUri(*root);
      else if (auto p = params.find("rootPath"); p != params.end() && p->is_string()) root_ = *p;
    }
    initialized_ = true;
    // These promises bind the handlers: "change" 2 announces edits by range, which Change applies,
    // and "utf-16" is the unit that Offset, Range and PlaceOf convert from and to.
    return {{"capabilities",
             {{"positionEncoding", "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
              {"definitionProvider", true},
              {"referencesProvider", true},
              {"documentSymbolProvider", true},
              {"workspaceSymbolProvider", true},
              {"hoverProvider", true},
              {"completionProvider", {{"resolveProvider", false}}}}},
            {"serverInfo", {{"name", "quorvel-lsp"}}}};
  }
  // Accepted without effect. Handle finishes each message before it returns, so a cancellation
  // finds nothing left to stop.
  if (method == "initialized" || method == "$/cancelRequest" || method == "$/setTrace" ||
      method == "workspace/didChangeConfiguration")
    return nullptr;
  if (method == "shutdown") {
    shutdown_ = true;
    return nullptr;
  }
  // These handlers return nothing; the comma runs them and then gives null as the result.
  if (method == "textDocument/didOpen") return Open(params), nullptr;
  if (method == "textDocument/didChange") return Change(params), nullptr;
  if (method == "textDocument/didClose") return Close(params), nullptr;
  // The saved text is already here, since Open and Change keep the document current.
  if (method == "textDocument/didSave") return nullptr;
  if (method == "workspace/didChangeWatchedFiles") return FilesChanged(params), nullptr;
  if (method == "textDocument/definition") return Definition(params);
  if (method == "textDocument/references") return References(params);
  if (method == "textDocument/documentSymbol") return DocumentSymbols(params);
  if (method == "workspace/symbol") return WorkspaceSymbols(params);
  if (method == "textDocument/hover") return Hover(params);
  if (method == "textDocument/completion") return Completion(params);
  isError = true;
  return nullptr;
}

void TLanguageServer::Respond(const json& id, json result) {
  // Sources may hold bytes that are not UTF-8, on which dump would throw by default; replace puts
  // a substitute character there. The same holds for the two methods below.
  write_(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}.dump(-1, ' ', false, json::error_handler_t::replace));
}

void TLanguageServer::RespondError(const json& id, int code, const std::string& message) {
  write_(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}.dump(
      -1, ' ', false, json::error_handler_t::replace));
}

void TLanguageServer::Notify(const std::string& method, json params) {
  write_(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}.dump(
      -1, ' ', false, json::error_handler_t::replace));
}

// ---- documents

namespace {
// Refusing an empty path here keeps an empty key out of documents_ and unitOf_.
std::string DocumentPath(const nlohmann::json& params) {
  const std::string& uri = Text(Object(params, "textDocument"), "uri");
  std::string path = PathFromUri(uri);
  if (path.empty()) throw RequestError{InvalidParams, "not a local file: " + uri};
  return path;
}

// The byte offset of an LSP position in a text; past a line's end or the text's end, the end.
size_t Offset(const std::string& text, const nlohmann::json& position) {
  int line = Number(position, "line"), character = Number(position, "character");
  size_t start = 0;
  for (int l = 0; l < line; ++l) {
    size_t next = text.find('\n', start);
    if (next == std::string::npos) return text.size();
    start = next + 1;
  }
  size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  std::string_view lineText(text.data() + start, end - start);
  // Without its CR, the end of a CRLF line lies before the CR, so text inserted there does not
  // split the pair.
  if (!lineText.empty() && lineText.back() == '\r') lineText.remove_suffix(1);
  return start + Utf16ToByte(lineText, character);
}
}  // namespace

void TLanguageServer::Open(const json& params) {
  const json& item = Object(params, "textDocument");
  std::string path = DocumentPath(params);
  // Opening a path again overwrites the entry held for it.
  Document& d = documents_[path];
  d.path = path;
  d.text = Text(item, "text");
  d.version = item.contains("version") && item["version"].is_number_integer() ? item["version"].get<int>() : 0;
  MarkStale(path);
}

void TLanguageServer::Change(const json& params) {
  std::string path = DocumentPath(params);
  auto it = documents_.find(path);
  if (it == documents_.end()) throw RequestError{InvalidParams, "the document is not open: " + path};
  auto changes = params.find("contentChanges");
  if (changes == params.end() || !changes->is_array()) throw RequestError{InvalidParams, "\"contentChanges\" must be a list"};
  Document& d = it->second;
  // The order matters: each range refers to the text left by the changes before it, so the offsets
  // are computed from the current d.text every time.
  for (const json& change : *changes) {
    if (!change.is_object()) throw RequestError{InvalidParams, "a content change must be an object"};
    const std::string& text = Text(change, "text");
    auto range = change.find("range");
    if (range == change.end() || range->is_null()) {
      d.text = text;
      continue;
    }
    if (!range->is_object()) throw RequestError{InvalidParams, "\"range\" must be an object"};
    // Ends given in reverse are swapped, since to - from is unsigned and would wrap. Replacing 1
    // to 3 of "hello" by "X" gives "hXlo".
    size_t from = Offset(d.text, Object(*range, "start")), to = Offset(d.text, Object(*range, "end"));
    if (to < from) std::swap(from, to);
    d.text.replace(from, to - from, text);
  }
  const json& item = Object(params, "textDocument");
  if (item.contains("version") && item["version"].is_number_integer()) d.version = item["version"].get<int>();
  MarkStale(path);
}

// Files changed on disk: the programs that read them are read again; a project file may gather
// the files otherwise, so each file's program is looked for again.
void TLanguageServer::FilesChanged(const json& params) {
  auto changes = params.find("changes");
  if (changes == params.end() || !changes->is_array()) throw RequestError{InvalidParams, "\"changes\" must be a list"};
  bool projects = false;
  for (const json& change : *changes) {
    if (!change.is_object()) continue;
    std::string path = PathFromUri(Text(change, "uri"));
    if (fs::path(path).extension() == ".ntr") projects = true;
    // A file without a known unit needs no mark; it is read when something first asks for it.
    if (auto it = unitOf_.find(path); it != unitOf_.end()) units_[it->second].stale = true;
  }
  if (!projects) return;
  // The map must be emptied before UnitKey runs, which would otherwise return the remembered keys.
  // Only open documents are looked up at once, the others on demand.
  unitOf_.clear();
  for (auto& [key, unit] : units_) unit.stale = true;
  for (const auto& [path, document] : documents_) UnitKey(path);
}

void TLanguageServer::Close(const json& params) {
  std::string path = DocumentPath(params);
  if (!documents_.erase(path)) return;
  // Comes after the erase, so that the next analysis takes the file from disk instead of the
  // closed text.
  MarkStale(path);
  // The empty list clears what the editor shows; Publish covers open files only and would never do
  // it.
  Notify("textDocument/publishDiagnostics", {{"uri", UriFromPath(path)}, {"diagnostics", json::array()}});
}

// Unsaved text of an open document comes first. Returns false, with text untouched, when the file
// cannot be opened or reading the disk is turned off.
bool TLanguageServer::TextOf(const std::string& path, std::string& text) const {
  if (auto it = documents_.find(path); it != documents_.end()) {
    text = it->second.text;
    return true;
  }
  std::error_code ec;
  if (!readDisk_ || !fs::is_regular_file(path, ec)) return false;
  // Binary mode keeps the bytes as stored, so that columns count the same on each platform;
  // SplitLines removes the CR itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// Returns the key of the file's program, and creates its unit on the first call. A file named by a
// project beside it gets the project's path as key, say "/w/app.ntr"; any other is a program of
// its own under its own path.
std::string TLanguageServer::UnitKey(const std::string& path) {
  if (auto it = unitOf_.find(path); it != unitOf_.end()) return it->second;
  std::string key = path;
  std::vector<std::string> files{path};
  std::error_code ec;
  std::vector<fs::path> projects;
  if (readDisk_)
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path(), ec))
      if (entry.path().extension() == ".ntr") projects.push_back(entry.path());
  // A folder is listed in no fixed order. Sorting makes the choice stable: of two projects naming
  // the file, "a.ntr" wins over "b.ntr".
  std::sort(projects.begin(), projects.end());
  for (const fs::path& project : projects) {
    std::vector<std::string> entries;
    if (!ReadProjectFile(project.string(), entries)) continue;
    std::vector<std::string> sources = ProjectSourcePaths(project.string(), entries);
    if (std::find(sources.begin(), sources.end(), path) == sources.end()) continue;
    key = project.lexically_normal().string();
    files = sources;
    break;
  }
  Unit& unit = units_[key];
  unit.files = files;
  unit.stale = true;
  // emplace leaves a file with the unit it already has, so a source shared by two projects does
  // not move. The file asked for is assigned outright on the next line.
  for (const std::string& f : files) unitOf_.emplace(f, key);
  unitOf_[path] = key;
  return key;
}

// Call it after the text has changed. It does no analysis, but the search for project files runs
// again on each call.
void TLanguageServer::MarkStale(const std::string& path) {
  // a new or changed project file may gather the files otherwise
  unitOf_.erase(path);
  units_[UnitKey(path)].stale = true;
}

// Brings a unit up to date and clears its flag. Lines and analysis are built from the same text,
// so the analysis's spans fit the lines that Range and PlaceOf look up.
TLanguageServer::Unit& TLanguageServer::Analysed(const std::string& key) {
  Unit& unit = units_[key];
  if (!unit.stale) return unit;
  std::vector<SourceFile> files;
  unit.lines.clear();
  for (const std::string& f : unit.files) {
    std::string text;
    // A file the project names but that cannot be read is left out, and the rest is analysed
    // without it.
    if (!TextOf(f, text)) continue;
    // Must precede the push_back, which moves text away.
    unit.lines[f] = SplitLines(text);
    files.push_back({f, std::move(text)});
  }
  unit.analysis = AnalyseSources(files, readDisk_);
  unit.stale = false;
  return unit;
}

void TLanguageServer::PublishChanges() {
  for (auto& [key, unit] : units_) {
    if (!unit.stale) continue;
    // A unit without an open file stays stale and costs nothing until a query needs it.
    bool open = std::any_of(unit.files.begin(), unit.files.end(), [&](const std::string& f) { return documents_.count(f); });
    if (!open) continue;
    // The key exists, so Analysed inserts nothing into units_ during this loop.
    Publish(key, Analysed(key));
  }
}

void TLanguageServer::Publish(const std::string& key, Unit& unit) {
  // Each file starts with an empty list, so one whose problems are gone still gets a message that
  // clears them. A file named by two projects is reported only by the unit in unitOf_; otherwise
  // each list would replace the other in the editor.
  std::map<std::string, json> byFile;  // the open files whose program this is
  for (const std::string& f : unit.files)
    if (auto it = unitOf_.find(f); documents_.count(f) && it != unitOf_.end() && it->second == key) byFile[f] = json::array();
  for (const SourceProblem& p : unit.analysis.problems) {
    auto it = byFile.find(p.file);
    // Problems in files that are not open, or that belong to another unit, are dropped.
    if (it == byFile.end()) continue;
    it->second.push_back({{"range", Range(unit, p.file, p.span)},
                          {"severity", p.severity == Severity::Error ? 1 : 2},
                          {"source", "quorvel"},
                          {"message", p.message}});
  }
  for (auto& [file, diagnostics] : byFile) {
    json params = {{"uri", UriFromPath(file)}, {"diagnostics", std::move(diagnostics)}};
    // Lets the client tell which state of the text the diagnostics describe.
    params["version"] = documents_[file].version;
    Notify("textDocument/publishDiagnostics", std::move(params));
  }
}

// ---- places

const std::string& TLanguageServer::LineOf(const Unit& unit, const std::string& file, int line) const {
  // Static, so that the reference returned for a missing line outlives the call.
  static const std::string none;
  auto it = unit.lines.find(file);
  if (it == unit.lines.end() || line < 1 || line > static_cast<int>(it->second.size())) return none;
  return it->second[line - 1];
}

json TLanguageServer::Range(const Unit& unit, const std::string& file, const SourceSpan& span) const {
  auto position = [&](int line, int column) {
    return json{{"line", std::max(line - 1, 0)}, {"character", ByteToUtf16(LineOf(unit, file, line), column - 1)}};
  };
  return {{"start", position(span.line, span.column)}, {"end", position(span.endLine, span.endColumn)}};
}

json TLanguageServer::Location(const Unit& unit, const std::string& file, const SourceSpan& span) const {
  return {{"uri", UriFromPath(file)}, {"range", Range(unit, file, span)}};
}

TLanguageServer::Place TLanguageServer::PlaceOf(const json& params) {
  std::string path = DocumentPath(params);
  std::string text;
  // An open document needs no look at the disk; for any other file the text is read just to prove
  // that it exists.
  if (!documents_.count(path) && !TextOf(path, text)) throw RequestError{InvalidParams, "no such file: " + path};
  // Must run before LineOf, as it may rebuild the lines.
  Unit& unit = Analysed(UnitKey(path));
  const json& position = Object(params, "position");
  int line = Number(position, "line") + 1;
  const std::string& lineText = LineOf(unit, path, line);
  return {&unit, path, line, Utf16ToByte(lineText, Number(position, "character")) + 1, lineText};
}

// ---- requests

json TLanguageServer::Definition(const json& params) {
  Place at = PlaceOf(params);
  auto target = at.unit->analysis.TargetAt(at.path, at.line, at.column);
  const SourceAnalysis& a = at.unit->analysis;
  // A built-in has no clause in the sources to go to; null tells the client there is no result.
  if (!target || target->builtin) return nullptr;
  // Each clause gets its own location, so the editor can offer all of them.
  json locations = json::array();
  for (const SourceDefinition* d : a.DefinitionsOf(target->name, target->arity))
    locations.push_back(Location(*at.unit, d->file, d->head));
  return locations;
}

json TLanguageServer::References(const json& params) {
  Place at = PlaceOf(params);
  auto target = at.unit->analysis.TargetAt(at.path, at.line, at.column);
  const SourceAnalysis& a = at.unit->analysis;
  // Unlike in Definition, a built-in is accepted here: its calls can be listed even though it has
  // no clauses.
  if (!target) return nullptr;
  const auto& [name, arity, builtin, span, library] = *target;
  json locations = json::array();
  // Clause heads are listed, ahead of the calls, only when the client asks for declarations.
  bool declarations = false;
  if (auto context = params.find("context"); context != params.end() && context->is_object())
    declarations = context->value("includeDeclaration", false);
  if (declarations)
    for (const SourceDefinition* d : a.DefinitionsOf(name, arity)) locations.push_back(Location(*at.unit, d->file, d->head));
  for (const SourceCall* c : a.CallsOf(name, arity)) locations.push_back(Location(*at.unit, c->file, c->span));
  return locations;
}

// Lists one symbol for each predicate of the file, with its clauses merged even when others stand
// between them.
json TLanguageServer::DocumentSymbols(const json& params) {
  std::string path = DocumentPath(params);
  std::string text;
  if (!documents_.count(path) && !TextOf(path, text)) throw RequestError{InvalidParams, "no such file: " + path};
  Unit& unit = Analysed(UnitKey(path));
  json symbols = json::array();
  std::map<std::string, size_t> index;  // predicate key -> symbol
  for (const SourceDefinition& d : unit.analysis.definitions) {
    // The unit may span several files; only this one's clauses belong in the answer.
    if (d.file != path) continue;
    const std::string key = FoldName(d.name) + "/" + std::to_string(d.arity);
    // Offers the next free position in symbols; for a predicate met before, emplace keeps the old
    // position, and the clause is merged there.
    auto [it, added] = index.emplace(key, symbols.size());
    if (added) {
      symbols.push_back({{"name", Indicator(d.name, d.arity)},
                         {"kind", 12},
                         {"detail", "1 clause"},
                         {"range", Range(unit, path, d.clause)},
                         {"selectionRange", Range(unit, path, d.head)}});
      continue;
    }
    json& s = symbols[it->second];
    // The count lives in the text itself: stoi reads the 1 of "1 clause", and the detail becomes
    // "2 clauses". The range then stretches to this clause's end.
    int clauses = std::stoi(s["detail"].get<std::string>()) + 1;
    s["detail"] = std::to_string(clauses) + " clauses";
    s["range"]["end"] = Range(unit, path, d.clause)["end"];
  }
  return symbols;
}

json TLanguageServer::WorkspaceSymbols(const json& params) {
  // An empty query matches every predicate, because find("") succeeds at 0.
  std::string query = params.is_object() ? params.value("query", "") : "";
  std::transform(query.begin(), query.end(), query.begin(), [](unsigned char c) { return std::tolower(c); });
  // the files of the workspace's folder join the programs open already
  if (!root_.empty() && readDisk_) {
    std::error_code ec;
    // Counts every entry visited, folders and hidden ones included, so a huge tree cannot hold up
    // the reply for long.
    size_t seen = 0;
    for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator() && seen < 2000; it.increment(ec), ++seen) {
      // A folder such as ".git" is not entered at all.
      if (it->path().filename().string().starts_with(".")) {
        if (it->is_directory(ec)) it.disable_recursion_pending();
        continue;
      }
      // Only registers the file. One already known keeps its unit and analysis, and one named by a
      // project brings in the whole program.
      if (it->is_regular_file(ec) && IsSourceFile(it->path())) UnitKey(it->path().lexically_normal().string());
    }
  }
  json symbols = json::array();
  std::set<std::string> listed;  // a file of two programs is listed once
  // Units are added only by the scan above; Analysed finds each key present, so units_ does not
  // grow while it is walked.
  for (auto& [key, unused] : units_) {
    Unit& unit = Analysed(key);
    std::set<std::string> first;
    for (const SourceDefinition& d : unit.analysis.definitions) {
      std::string indicator = Indicator(d.name, d.arity), lower = indicator;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      // The query is sought in the name with its arity, so "/2" finds every predicate of two
      // arguments.
      if (lower.find(query) == std::string::npos) continue;
      // Later clauses of a predicate are skipped; the first one gives the location.
      if (!first.insert(FoldName(d.name) + "/" + std::to_string(d.arity)).second) continue;
      if (!listed.insert(d.file + "\n" + lower).second) continue;
      symbols.push_back({{"name", indicator}, {"kind", 12}, {"location", Location(unit, d.file, d.head)}});
      // Ends the whole search, so units not reached yet are not analysed.
      if (symbols.size() >= 1000) return symbols;
    }
  }
  return symbols;
}

json TLanguageServer::Hover(const json& params) {
  Place at = PlaceOf(params);
  auto target = at.unit->analysis.TargetAt(at.path, at.line, at.column);
  const SourceAnalysis& a = at.unit->analysis;
  if (!target) return nullptr;
  const auto& [name, arity, builtin, span, library] = *target;
  std::string text;
  if (builtin || library) {
    // Built-ins and library predicates have separate help tables; without an entry there is no
    // hover.
    const BuiltinHelp* help = builtin ? FindBuiltinHelp(name, arity) : FindLibraryHelp(name, arity);
    if (!help) return nullptr;
    text = "```prolog\n" + help->signature + "\n```\n" + (help->meaning.empty() ? "built-in" : help->meaning);
  } else {
    auto clauses = a.DefinitionsOf(name, arity);
    if (clauses.empty()) {
      text = Indicator(name, arity) + ": no clause";
    } else {
      text = Indicator(name, arity) + ", " + std::to_string(clauses.size()) + (clauses.size() == 1 ? " clause" : " clauses") +
             "\n```prolog\n";
      size_t shown = 0;
      for (const SourceDefinition* d : clauses)
        if (shown++ < 20) text += d->HeadText() + "\n";
      // With 25 clauses the text shows 20 heads and then the dots, while the count above still
      // says 25.
      if (clauses.size() > 20) text += "...\n";
      text += "```";
    }
  }
  return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", Range(*at.unit, at.path, span)}};
}

json TLanguageServer::Completion(const json& params) {
  Place at = PlaceOf(params);
  // The column counts from 1. In "foo(ba" with the cursor at the end, column 7 gives end 6; start
  // walks back to 4, and the prefix is "ba". min guards against a column past the line.
  size_t end = std::min(static_cast<size_t>(at.column - 1), at.lineText.size()), start = end;
  while (start > 0 && NameChar(at.lineText[start - 1])) --start;
  std::string prefix = FoldName(at.lineText.substr(start, end - start));
  json items = json::array();
  std::set<std::string> offered;
  // Names are compared folded, as is the prefix, and an empty prefix admits all. The first offer
  // of a name and arity wins.
  auto offer = [&](const std::string& name, int arity, int kind, const std::string& detail, const std::string& doc) {
    std::string folded = FoldName(name);
    if (folded.compare(0, prefix.size(), prefix) != 0) return;
    if (!offered.insert(folded + "/" + std::to_string(arity)).second) return;
    json item = {{"label", name}, {"kind", kind}, {"detail", detail}, {"insertText", name}};
    if (!doc.empty()) item["documentation"] = doc;
    items.push_back(std::move(item));
  };
  // The program's own predicates go first, so one that shares name and arity with a built-in shows
  // its own head.
  for (const SourceDefinition& d : at.unit->analysis.definitions)
    offer(d.name, d.arity, 3, Indicator(d.name, d.arity), d.HeadText());
  // In the protocol kind 3 is a function and 14 a keyword, which sets built-ins apart from library
  // and program predicates.
  for (const BuiltinHelp& h : AllBuiltinHelp()) offer(h.name, h.arity, h.library ? 3 : 14, h.signature, h.meaning);
  return items;
}

}  // namespace quorvel
