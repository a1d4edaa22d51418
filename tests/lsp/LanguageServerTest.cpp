/*
 * Checks the language server at three levels: in the test's own process, at the reader that cuts
 * messages from a byte stream, and as a separate program over pipes. In process, Client hands over
 * one message at a time and collects the replies and published diagnostics in a list that the next
 * message clears. Folder supplies real files on disk, which the project tests need because the
 * server also reads files the client never opened. ServerProcess forks the program, frames what it
 * sends and reads the answers with the same TMessageReader that is tested alone. A session runs
 * initialize, requests, shutdown, exit, and the tests check the refusals and exit codes on either
 * side of that order.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "JsonRpc.h"
#include "LanguageServer.h"

namespace quorvel {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// A folder of source files, removed with the fixture.
class Folder {
 public:
  // The process id keeps parallel test runs apart, and the counter keeps folders within one run
  // apart.
  Folder() {
    path_ = fs::temp_directory_path() / ("quorvel-lsp-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  // The tests declare their Folder before the Client, so the server is destroyed before its files
  // are removed.
  ~Folder() { fs::remove_all(path_); }
  // The temporary stream is closed at the end of its statement, so the text is on disk before the
  // path is returned. An existing file is overwritten, which is how a test changes a file behind
  // the server's back.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(path_ / name, std::ios::binary) << text;
    return (path_ / name).string();
  }
  std::string Uri(const std::string& name) const { return UriFromPath((path_ / name).string()); }
  std::string path() const { return path_.string(); }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// The server in the test's own process: each message handled, then the changes published.
struct Client {
  std::vector<json> out;
  // The callback writes to out through this, so a Client must stay where it was built. out is
  // declared first and therefore outlives the server.
  TLanguageServer server{[this](const std::string& m) { out.push_back(json::parse(m)); }};

  // Picks the reply by id, since out may also hold diagnostics published during the same Send.
  // Without a matching reply the result is a JSON null, and an error answered with a null id does
  // not match either.
  json Request(const std::string& method, json params, int id = 1) {
    Send(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}}.dump());
    for (const json& m : out)
      if (m.contains("id") && m["id"] == id) return m;
    return nullptr;
  }
  void Notify(const std::string& method, json params) {
    Send(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}.dump());
  }
  // Clearing first means that out shows the effect of this message alone. Publishing right after
  // handling makes diagnostics available as soon as the call returns, with no waiting in the
  // tests.
  void Send(const std::string& text) {
    out.clear();
    server.Handle(text);
    server.PublishChanges();
  }
  // An empty root leaves rootUri out of the request altogether. The function returns void because
  // ASSERT_TRUE needs that, and a failure there leaves only this helper, not the calling test.
  void Initialize(const std::string& root = "") {
    json params = {{"processId", nullptr}, {"capabilities", json::object()}};
    if (!root.empty()) params["rootUri"] = UriFromPath(root);
    ASSERT_TRUE(Request("initialize", params).contains("result"));
    Notify("initialized", json::object());
  }
  void Open(const std::string& uri, const std::string& text) {
    Notify("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "prolog"}, {"version", 1}, {"text", text}}}});
  }
  // "line:character-line:character message" of each diagnostic last published for uri
  std::vector<std::string> Diagnostics(const std::string& uri) const {
    // An empty result can mean that an empty list was published or that nothing was published for
    // uri. A test that cares must look at out as well.
    std::vector<std::string> found;
    for (const json& m : out)
      if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri) {
        // Each publication replaces the whole earlier list for its file, so only the last one
        // counts.
        found.clear();
        for (const json& d : m["params"]["diagnostics"]) {
          const json& r = d["range"];
          found.push_back(std::to_string(r["start"]["line"].get<int>()) + ":" + std::to_string(r["start"]["character"].get<int>()) +
                          "-" + std::to_string(r["end"]["line"].get<int>()) + ":" +
                          std::to_string(r["end"]["character"].get<int>()) + " " +
                          (d["severity"] == 1 ? "E " : "W ") + d["message"].get<std::string>());
        }
      }
    return found;
  }
};

// Positions follow the protocol and count from 0, unlike the line and column numbers an editor
// shows.
json At(const std::string& uri, int line, int character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}

// Zero stands for a reply without an error.
int ErrorCode(const json& response) { return response.contains("error") ? response["error"]["code"].get<int>() : 0; }

TEST(LanguageServer, LifecycleAndRefusals) {
  Client c;
  // Before initialize, a request is refused with "server not initialized".
  EXPECT_EQ(ErrorCode(c.Request("textDocument/hover", At("file:///x.prl", 0, 0))), -32002);
  json init = c.Request("initialize", {{"capabilities", json::object()}});
  // 2 is incremental sync: the client may send only the changed ranges.
  EXPECT_EQ(init["result"]["capabilities"]["textDocumentSync"]["change"], 2);
  EXPECT_TRUE(init["result"]["capabilities"]["definitionProvider"]);
  // The code for an unknown method.
  EXPECT_EQ(ErrorCode(c.Request("textDocument/formatting", json::object())), -32601);
  // malformed messages are answered, and the server reads on
  c.Send("{not json");
  ASSERT_EQ(c.out.size(), 1u);
  // Text that does not parse has no readable id, so the error carries a null one. The array below
  // is valid JSON but not a request, and gets a different code.
  EXPECT_EQ(c.out[0]["error"]["code"], -32700);
  EXPECT_TRUE(c.out[0]["id"].is_null());
  c.Send("[1, 2]");
  EXPECT_EQ(c.out[0]["error"]["code"], -32600);
  // Three ways for parameters to be invalid: a document of the wrong type, a missing position, and
  // a URI that does not name a local file.
  EXPECT_EQ(ErrorCode(c.Request("textDocument/definition", {{"textDocument", 7}})), -32602);
  EXPECT_EQ(ErrorCode(c.Request("textDocument/definition", {{"textDocument", {{"uri", "file:///x.prl"}}}})), -32602);
  EXPECT_EQ(ErrorCode(c.Request("textDocument/hover", At("http://host/x.prl", 0, 0))), -32602);
  // a file that does not exist
  json missing = c.Request("textDocument/definition", At("file:///no/such/dir/gone.prl", 0, 0));
  EXPECT_EQ(ErrorCode(missing), -32602);
  EXPECT_NE(missing["error"]["message"].get<std::string>().find("no such file"), std::string::npos);
  EXPECT_EQ(c.Request("shutdown", nullptr, 9)["result"], nullptr);
  // Between shutdown and exit, requests are refused as invalid.
  EXPECT_EQ(ErrorCode(c.Request("textDocument/hover", At("file:///x.prl", 0, 0))), -32600);
  c.Notify("exit", nullptr);
  EXPECT_TRUE(c.server.Exited());
  // Zero because shutdown came before exit. Input that ends without shutdown gives 1 in the test
  // of the program below.
  EXPECT_EQ(c.server.ExitCode(), 0);
}

TEST(LanguageServer, DiagnosticsFollowOpenChangeAndClose) {
  Folder f;
  Client c;
  c.Initialize();
  // The file is never written to the folder: the text of an open document comes from the client's
  // messages.
  const std::string uri = f.Uri("a.prl");
  // "é" is two bytes and one UTF-16 unit: the ranges count units
  c.Open(uri, "p('\xC3\xA9', X).\nfoo bar baz.\n");
  // X is the eighth unit of its line, so it starts at character 7. Counted in bytes it would start
  // at 8.
  EXPECT_EQ(c.Diagnostics(uri), (std::vector<std::string>{"0:7-0:8 W Warning: singleton variable X",
                                                          "1:0-1:3 E Error: parentheses are needed"}));
  // incremental: the error's line replaced
  c.Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                      {"contentChanges", {{{"range", {{"start", {{"line", 1}, {"character", 0}}},
                                                                      {"end", {{"line", 1}, {"character", 11}}}}},
                                                           {"text", "q(Y) :- p(a, Y)"}}}}});
  EXPECT_EQ(c.Diagnostics(uri), (std::vector<std::string>{"0:7-0:8 W Warning: singleton variable X"}));
  // several changes in one message, the last one the whole text
  c.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri}, {"version", 3}}},
            {"contentChanges", {{{"text", "x"}}, {{"text", "r :- s.\n"}}}}});
  // The changes apply in order. Neither has a range, so each replaces the whole text and "x"
  // leaves no trace.
  EXPECT_EQ(c.Diagnostics(uri), (std::vector<std::string>{"0:5-0:6 W s/0 is called but defined nowhere"}));
  c.Notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
  EXPECT_EQ(c.Diagnostics(uri), std::vector<std::string>{});
  // Closing must publish an empty list, since otherwise the client would go on showing the old
  // warnings. The size check tells that apart from publishing nothing.
  EXPECT_EQ(c.out.size(), 1u);
}

TEST(LanguageServer, RequestsOverAProject) {
  Folder f;
  f.Write("main.prl", "main :- helper(X), print(X), nl.\nmain :- helper(2).\n");
  f.Write("help.prl", "% helpers\nhelper(1).\nhelper(N) :-\n    N > 1.\n");
  f.Write("demo.ntr", "main.prl\nhelp.prl\n");
  const std::string mainUri = f.Uri("main.prl"), helpUri = f.Uri("help.prl");
  Client c;
  c.Initialize(f.path());
  c.Open(mainUri, "main :- helper(X), print(X), nl.\nmain :- helper(2).\n");
  EXPECT_EQ(c.Diagnostics(mainUri), std::vector<std::string>{});  // helper/1 is the project's

  json definition = c.Request("textDocument/definition", At(mainUri, 0, 10))["result"];
  ASSERT_EQ(definition.size(), 2u);
  EXPECT_EQ(definition[0]["uri"], helpUri);
  EXPECT_EQ(definition[0]["range"]["start"]["line"], 1);
  EXPECT_EQ(definition[1]["range"]["start"]["line"], 2);
  EXPECT_TRUE(c.Request("textDocument/definition", At(mainUri, 0, 20))["result"].is_null());  // print: a built-in

  // Asked from the head in help.prl, which the client has not opened. With includeDeclaration
  // false, only the two calls in main.prl are left.
  json references = c.Request("textDocument/references",
                              {{"textDocument", {{"uri", helpUri}}}, {"position", {{"line", 1}, {"character", 2}}},
                               {"context", {{"includeDeclaration", false}}}})["result"];
  ASSERT_EQ(references.size(), 2u);
  EXPECT_EQ(references[1]["uri"], mainUri);
  EXPECT_EQ(references[1]["range"]["start"], (json{{"line", 1}, {"character", 8}}));

  json symbols = c.Request("textDocument/documentSymbol", {{"textDocument", {{"uri", helpUri}}}})["result"];
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0]["name"], "helper/1");
  EXPECT_EQ(symbols[0]["detail"], "2 clauses");
  // The range runs to the end of the last clause and is exclusive: the full stop is character 9 of
  // "    N > 1.", so the end is 10.
  EXPECT_EQ(symbols[0]["range"]["end"], (json{{"line", 3}, {"character", 10}}));

  // The query matches regardless of case, and main/0 does not contain it.
  json workspace = c.Request("workspace/symbol", {{"query", "HELP"}})["result"];
  ASSERT_EQ(workspace.size(), 1u);
  EXPECT_EQ(workspace[0]["location"]["uri"], helpUri);

  json builtin = c.Request("textDocument/hover", At(mainUri, 0, 20))["result"];
  EXPECT_NE(builtin["contents"]["value"].get<std::string>().find("print(X1, ...)"), std::string::npos);
  json user = c.Request("textDocument/hover", At(mainUri, 1, 9))["result"];
  // The hover shows the clause heads only: the body of the second clause is left out.
  EXPECT_EQ(user["contents"]["value"], "helper/1, 2 clauses\n```prolog\nhelper(1).\nhelper(N)\n```");
  EXPECT_TRUE(c.Request("textDocument/hover", At(mainUri, 0, 6))["result"].is_null());  // the neck

  // Character 11 is in the middle of helper. What counts is the part of the word before the caret,
  // not the rest after it.
  json completion = c.Request("textDocument/completion", At(mainUri, 1, 11))["result"];  // after "hel"
  std::vector<std::string> labels;
  for (const json& item : completion) labels.push_back(item["label"]);
  EXPECT_EQ(labels, std::vector<std::string>{"helper"});
  completion = c.Request("textDocument/completion", At(mainUri, 0, 21))["result"];  // after "pr"
  labels.clear();
  for (const json& item : completion) labels.push_back(item["label"]);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "print"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "predicateNAC"), labels.end());
  // The clause is unfinished and has no full stop, yet completion must still work at its end.
  c.Notify("textDocument/didChange", {{"textDocument", {{"uri", mainUri}, {"version", 2}}},
                                      {"contentChanges", {{{"text", "main :- appe"}}}}});
  completion = c.Request("textDocument/completion", At(mainUri, 0, 12))["result"];
  ASSERT_FALSE(completion.empty());
  EXPECT_EQ(completion[0]["label"], "append");  // the library's
}

TEST(LanguageServer, AProjectFileMadeLaterGathersTheFiles) {
  Folder f;
  f.Write("help.prl", "helper(1).\n");
  const std::string mainUri = f.Uri("main.prl");
  f.Write("main.prl", "main :- helper(1).\n");
  Client c;
  c.Initialize();
  c.Open(mainUri, "main :- helper(1).\n");
  // help.prl already lies in the same folder, but its predicates do not count until a project file
  // lists it.
  EXPECT_EQ(c.Diagnostics(mainUri), (std::vector<std::string>{"0:8-0:14 W helper/1 is called but defined nowhere"}));
  f.Write("demo.ntr", "main.prl\nhelp.prl\n");
  // Type 1 means created, and type 2 below means changed. Both notifications lead to new
  // diagnostics for the open main.prl, although its own text stays the same.
  c.Notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", f.Uri("demo.ntr")}, {"type", 1}}}}});
  EXPECT_EQ(c.Diagnostics(mainUri), std::vector<std::string>{});
  // the other file changed on disk
  f.Write("help.prl", "other(1).\n");
  c.Notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", f.Uri("help.prl")}, {"type", 2}}}}});
  EXPECT_EQ(c.Diagnostics(mainUri), (std::vector<std::string>{"0:8-0:14 W helper/1 is called but defined nowhere"}));
}

TEST(LanguageServer, MessagesAreCutFromTheStream) {
  TMessageReader r(100);
  std::string body, problem;
  // One feed holds a whole message and the start of the next header. The reader must keep that
  // tail, report NeedMore, and join it to the next feed.
  r.Feed("Content-Length: 2\r\n\r\n{}Content-Le");
  EXPECT_EQ(r.Next(body, problem), TMessageReader::Status::Message);
  EXPECT_EQ(body, "{}");
  EXPECT_EQ(r.Next(body, problem), TMessageReader::Status::NeedMore);
  r.Feed("ngth: 3\r\nContent-Type: x\r\n\r\n[1]");
  EXPECT_EQ(r.Next(body, problem), TMessageReader::Status::Message);
  EXPECT_EQ(body, "[1]");
  // Two bad header blocks, one without a length and one whose length is not a number. Each is
  // reported once and the reader moves on to the next.
  r.Feed("Nonsense\r\n\r\nContent-Length: x\r\n\r\n");
  EXPECT_EQ(r.Next(body, problem), TMessageReader::Status::Malformed);
  EXPECT_EQ(r.Next(body, problem), TMessageReader::Status::Malformed);
  // 150 exceeds the limit of 100 given above, so the message is refused before its body is
  // complete. The reader still has to skip all 150 bytes: the 100 here and the 50 at the start of
  // the next feed, after which it is in step again.
  r.Feed("Content-Length: 150\r\n\r\n" + std::string(100, 'x'));
  EXPECT_EQ(r.Next(body, problem), TMessageReader::Status::TooLarge);
  r.Feed(std::string(50, 'x') + "Content-Length: 1\r\n\r\n1");
  EXPECT_EQ(r.Next(body, problem), TMessageReader::Status::Message);
  EXPECT_EQ(body, "1");
}

// The program itself over pipes: what a client sees.
class ServerProcess {
 public:
  // One pipe carries the program's input and the other its output. The checks are EXPECT because
  // the ASSERT macros cannot be used in a constructor.
  explicit ServerProcess(std::vector<std::string> args = {}) {
    int in[2], out[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      // execv wants mutable pointers and a closing null. The strings stay owned by args and the
      // literal, which live until the program image is replaced. If that fails, the child leaves
      // with 127 and does not run on into the tests.
      std::vector<char*> argv{const_cast<char*>(QUORVEL_BIN_DIR "/quorvel-lsp")};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The parent has closed the child's ends, so closing to_ gives the program an end of input,
    // and the program's exit gives an end of file on from_.
    to_ = in[1];
    from_ = out[0];
  }
  ~ServerProcess() {
    if (to_ >= 0) ::close(to_);
    ::close(from_);
    if (pid_ > 0) Wait();
  }
  // A write to a pipe may take only part of the bytes, so the loop continues from what was
  // accepted.
  void Write(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(to_, bytes.data() + done, bytes.size() - done);
      ASSERT_GT(n, 0);
      done += n;
    }
  }
  void Send(const json& m) { Write(FrameMessage(m.dump())); }
  // The next message, or null after `seconds`.
  json Read(int seconds = 20) {
    std::string body, problem;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Bytes left over from the last read may already hold the next message, so the reader is asked
    // before the pipe.
    while (reader_.Next(body, problem) != TMessageReader::Status::Message) {
      pollfd p{from_, POLLIN, 0};
      // Polling in steps of one second lets the deadline be checked even when the program stays
      // silent.
      if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 1000) < 0) return nullptr;
      // A hang-up is read too: the read then returns 0 at the end of the output, and the caller
      // gets null without waiting out the deadline.
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      char buffer[65536];
      ssize_t n = ::read(from_, buffer, sizeof buffer);
      if (n <= 0) return nullptr;
      reader_.Feed(std::string_view(buffer, n));
    }
    return json::parse(body);
  }
  // Closing the input comes first, because a program still waiting for messages would otherwise
  // never end. The result is the exit code, or -1 if a signal ended it.
  int Wait() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Marks the child as collected, so the destructor does not wait for it again.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  TMessageReader reader_{1u << 30};
};

TEST(LanguageServer, TheProgramLivesOnThroughBadInput) {
  ServerProcess p({"--max-message-bytes", "1000000"});
  p.Write("Content-Length: nine\r\n\r\n");
  EXPECT_EQ(p.Read()["error"]["code"], -32700);
  // One byte over the limit set on the command line. The program has to answer with an error, skip
  // the body and still accept initialize.
  p.Write(FrameMessage(std::string(1000001, ' ')));
  EXPECT_EQ(p.Read()["error"]["code"], -32700);
  p.Send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}});
  EXPECT_EQ(p.Read()["id"], 1);
  EXPECT_EQ(p.Wait(), 1);  // input ended without shutdown
}

TEST(LanguageServer, AHugeDocumentIsAnalysed) {
  ServerProcess p;
  p.Send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}});
  ASSERT_EQ(p.Read()["id"], 1);
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "fact_" + std::to_string(i) + "(a, b, \"some text\").\n";
  text += "broken here.\n";
  p.Send({{"jsonrpc", "2.0"},
          {"method", "textDocument/didOpen"},
          {"params", {{"textDocument", {{"uri", "file:///tmp/huge.prl"}, {"languageId", "prolog"}, {"version", 1}, {"text", text}}}}}});
  json diagnostics = p.Read(180);  // a sanitizer build takes many times as long
  ASSERT_EQ(diagnostics["method"], "textDocument/publishDiagnostics");
  ASSERT_EQ(diagnostics["params"]["diagnostics"].size(), 1u);
  EXPECT_EQ(diagnostics["params"]["diagnostics"][0]["range"]["start"]["line"], 100000);
  p.Send({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
  EXPECT_EQ(p.Read()["id"], 2);
  p.Send({{"jsonrpc", "2.0"}, {"method", "exit"}});
  EXPECT_EQ(p.Wait(), 0);
}

}  // namespace
}  // namespace quorvel
