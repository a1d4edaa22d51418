// quorvel-lsp: the language server, over standard input and output.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "JsonRpc.h"
#include "LanguageServer.h"

using namespace quorvel;

namespace {
// A single write may take only part of the bytes, so the loop goes on from done until the whole
// string is out. An interrupted call is retried; any other failure, or a write of nothing, gives
// false.
bool WriteAll(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The zero timeout makes poll return at once, so this asks without blocking. A failed poll counts
// as nothing waiting.
bool InputWaiting() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}
}  // namespace

int main(int argc, char** argv) {
  size_t maxMessage = 256u << 20;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--stdio") continue;  // what clients pass by habit
    // Given as the last argument without a number, this option falls through to the unknown-option
    // branch and exits with 2.
    if (a == "--max-message-bytes" && i + 1 < argc) {
      maxMessage = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--help" || a == "-h") {
      std::printf("usage: quorvel-lsp [--stdio] [--max-message-bytes N]\n"
                  "The Quorvel language server: speaks the Language Server Protocol on standard input and output.\n");
      return 0;
    } else {
      std::fprintf(stderr, "quorvel-lsp: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  // With SIGPIPE ignored, a closed output shows up as a failed write. The flag then stays false,
  // and the && keeps later messages from being written after a broken one.
  bool writable = true;
  TLanguageServer server([&](const std::string& body) { writable = writable && WriteAll(FrameMessage(body)); });
  TMessageReader reader(maxMessage);
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reader.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    std::string body, problem;
    // One read may bring several messages or only part of one, so the reader is drained until it
    // needs more bytes.
    for (;;) {
      auto status = reader.Next(body, problem);
      if (status == TMessageReader::Status::NeedMore) break;
      if (status == TMessageReader::Status::Message) server.Handle(body);
      else server.RefuseUnreadable(problem);
      // Checked after each message, so whatever follows an exit in the same buffer is not handled.
      if (server.Exited()) return server.ExitCode();
    }
    // the changes of a burst of typing are analysed once, when the burst is read
    if (!InputWaiting()) server.PublishChanges();
    if (!writable) return 1;
  }
  return server.ExitCode();
}
