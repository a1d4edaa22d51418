// The language server's message parsing: a stream cut into messages, each handled by a server
// that reads nothing from disk, then the analysis of what they opened.
#include <cstddef>
#include <cstdint>
#include <string>

#include "JsonRpc.h"
#include "LanguageServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvel;
  size_t written = 0;
  TLanguageServer server([&](const std::string& m) { written += m.size(); }, false);
  TMessageReader reader(1 << 20);
  const std::string input(reinterpret_cast<const char*>(data), size);
  // a body on its own is one message; a stream of framed ones after it (or instead)
  size_t split = input.find("Content-Length");
  if (split != 0) server.Handle(input.substr(0, split));
  if (split == std::string::npos) return 0;
  reader.Feed(std::string_view(input).substr(split));
  std::string body, problem;
  for (;;) {
    auto status = reader.Next(body, problem);
    if (status == TMessageReader::Status::NeedMore || server.Exited()) break;
    if (status == TMessageReader::Status::Message) server.Handle(body);
    else server.RefuseUnreadable(problem);
    server.PublishChanges();
  }
  return 0;
}
