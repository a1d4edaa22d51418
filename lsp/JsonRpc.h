#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// Cuts a byte stream into the messages of the language server protocol: headers ending in an
// empty line, of which Content-Length gives the size of the body after them.
class TMessageReader {
 public:
  explicit TMessageReader(size_t maxBody) : maxBody_(maxBody) {}

  void Feed(std::string_view bytes) { buffer_.append(bytes); }

  enum class Status {
    Message,    // `body` holds the next message
    NeedMore,   // no complete message is buffered
    Malformed,  // headers without a usable Content-Length were dropped; `problem` says why
    TooLarge,   // a body over the limit is being skipped; `problem` says how large
  };
  Status Next(std::string& body, std::string& problem);

 private:
  size_t maxBody_;
  std::string buffer_;
  size_t skip_ = 0;  // bytes of a body too large still to drop
};

// The message with its header.
std::string FrameMessage(const std::string& body);

}  // namespace quorvel
