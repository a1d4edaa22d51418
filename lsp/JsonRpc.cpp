/*
 * Cuts fed bytes into message bodies by their Content-Length header, and puts that header on
 * outgoing text. Next first drops what is left of an oversized body, then finds the end of a
 * header, checks its lines and takes out the body. Bytes of later messages stay buffered, so a
 * caller repeats Next until it returns NeedMore.
 */
#include "JsonRpc.h"

#include <cctype>
#include <charconv>

namespace quorvel {

namespace {
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}
}  // namespace

TMessageReader::Status TMessageReader::Next(std::string& body, std::string& problem) {
  // An oversized body may arrive over several Feed calls. Its bytes go before the header search,
  // which could otherwise find a header inside them.
  if (skip_ > 0) {
    size_t n = std::min(skip_, buffer_.size());
    buffer_.erase(0, n);
    skip_ -= n;
    if (skip_ > 0) return Status::NeedMore;
  }
  // some clients end header lines with LF alone
  size_t end = buffer_.find("\r\n\r\n");
  size_t endLength = 4;
  // The earlier end wins: after a header ended by LF alone, a CRLF pair inside the body must not
  // count.
  if (size_t lf = buffer_.find("\n\n"); lf != std::string::npos && (end == std::string::npos || lf < end)) {
    end = lf;
    endLength = 2;
  }
  if (end == std::string::npos) {
    if (buffer_.size() > 64 * 1024) {  // no header is this long
      buffer_.clear();
      problem = "a header without its end";
      return Status::Malformed;
    }
    return Status::NeedMore;
  }
  std::string_view headers(buffer_.data(), end);
  bool found = false, valid = true;
  size_t length = 0;
  for (size_t start = 0; start <= headers.size();) {
    size_t stop = headers.find('\n', start);
    if (stop == std::string_view::npos) stop = headers.size();
    std::string_view line = headers.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = stop + 1;
    if (line.empty()) continue;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      valid = false;
      continue;
    }
    if (!SameWord(TrimBlanks(line.substr(0, colon)), "Content-Length")) continue;
    std::string_view value = TrimBlanks(line.substr(colon + 1));
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
    // The number must fill the value: "12x" fails, and so does one too large for size_t.
    found = ec == std::errc() && ptr == value.data() + value.size();
  }
  if (!found || !valid) {
    buffer_.erase(0, end + endLength);
    problem = found ? "a header line without a colon" : "no Content-Length header";
    return Status::Malformed;
  }
  if (length > maxBody_) {
    buffer_.erase(0, end + endLength);
    // With a body of 5000 bytes and 1200 of them buffered, skip_ ends at 3800.
    skip_ = length;
    problem = "a message of " + std::to_string(length) + " bytes, over the limit of " + std::to_string(maxBody_);
    size_t n = std::min(skip_, buffer_.size());
    buffer_.erase(0, n);
    skip_ -= n;
    return Status::TooLarge;
  }
  // The header stays buffered and is parsed again on the next call.
  if (buffer_.size() < end + endLength + length) return Status::NeedMore;
  body.assign(buffer_, end + endLength, length);
  buffer_.erase(0, end + endLength + length);
  return Status::Message;
}

std::string FrameMessage(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace quorvel
