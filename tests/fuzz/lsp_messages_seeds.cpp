// Writes the seed corpus of the language server's messages into the folder given.
#include <cstdio>
#include <fstream>
#include <string>

namespace {
// The length comes from the body's byte count, so a body changed here keeps a matching header, and
// the blank line ends the header.
std::string Framed(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  const std::string init = Framed(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
  // Inside the raw string each \n stays two characters, a JSON escape, so the document has three
  // lines, the last of them not a valid clause.
  const std::string open = Framed(
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///w/a.prl","version":1,"text":"p(X) :- q(X), r.\nq(1).\nfoo bar baz.\n"}}})");
  const std::string seeds[] = {
      init + open +
          Framed(R"({"jsonrpc":"2.0","id":2,"method":"textDocument/definition","params":{"textDocument":{"uri":"file:///w/a.prl"},"position":{"line":0,"character":9}}})"),
      init + open +
          Framed(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///w/a.prl","version":2},"contentChanges":[{"range":{"start":{"line":1,"character":2},"end":{"line":2,"character":3}},"text":"(2)."}]}})") +
          Framed(R"({"jsonrpc":"2.0","id":3,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///w/a.prl"},"position":{"line":0,"character":15}}})"),
      init + open +
          Framed(R"({"jsonrpc":"2.0","id":4,"method":"textDocument/completion","params":{"textDocument":{"uri":"file:///w/a.prl"},"position":{"line":0,"character":10}}})") +
          Framed(R"({"jsonrpc":"2.0","id":5,"method":"textDocument/references","params":{"textDocument":{"uri":"file:///w/a.prl"},"position":{"line":1,"character":0},"context":{"includeDeclaration":true}}})") +
          Framed(R"({"jsonrpc":"2.0","id":6,"method":"textDocument/documentSymbol","params":{"textDocument":{"uri":"file:///w/a.prl"}}})") +
          Framed(R"({"jsonrpc":"2.0","id":7,"method":"workspace/symbol","params":{"query":"q"}})") +
          Framed(R"({"jsonrpc":"2.0","id":8,"method":"shutdown"})") + Framed(R"({"jsonrpc":"2.0","method":"exit"})"),
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file:///w"}})",
      "Content-Length: 5\r\n\r\n{\"a\":Content-Length: x\r\n\r\n",
  };
  int n = 0;
  // Binary mode keeps each \r\n as written. The unnamed stream closes at the end of the statement,
  // giving seed1 to seed5.
  for (const std::string& s : seeds) std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(++n), std::ios::binary) << s;
  return 0;
}
