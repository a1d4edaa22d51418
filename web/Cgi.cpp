/*
 * Turns a CGI environment and body into a Request, and a Response into one string of headers and
 * content. ReadRequest checks the method, then the declared length, then the bytes received, and
 * returns at the first failure with a message in `problem`, so callers must look there before
 * using the fields. The query string is split before these checks, the body only after them. The
 * parsers hold no state between calls, and both kinds of form end up as the same ordered list of
 * decoded pairs.
 */
#include "Cgi.h"

#include <cctype>
#include <cstdint>

#include "Text.h"
#include "WebMessages.h"

namespace quorvel::cgi {

namespace {

// Gives -1 for a character that is no hex digit; callers test for that before doing arithmetic
// with the result.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The cast matters because std::tolower is undefined for negative char values. The length never
// changes, so a position found in the lowered copy also fits the original, which HeaderParameter
// relies on.
std::string Lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Expects a code already checked by HtmlDecode. The lead byte carries the top bits and each later
// byte six more: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A parameter of a header value such as `boundary=...` or `name="..."`.
std::string HeaderParameter(const std::string& header, const std::string& name) {
  std::string lower = Lowered(header);
  for (size_t at = 0; (at = lower.find(name + "=", at)) != std::string::npos; at += name.size()) {
    // The name must begin the header or follow a separator; otherwise looking for `name=` would
    // match inside `filename=`.
    if (at > 0 && lower[at - 1] != ';' && lower[at - 1] != ' ' && lower[at - 1] != '\t') continue;
    size_t v = at + name.size() + 1;
    if (v < header.size() && header[v] == '"') {
      // A quoted value may contain semicolons; without a closing quote it runs to the end of the
      // header.
      size_t close = header.find('"', v + 1);
      return header.substr(v + 1, close == std::string::npos ? std::string::npos : close - v - 1);
    }
    size_t end = header.find(';', v);
    return Trim(header.substr(v, end == std::string::npos ? std::string::npos : end - v));
  }
  return {};
}

}  // namespace

// With duplicate names the first wins. A missing field and an empty one look the same to the
// caller.
std::string FieldValue(const Fields& fields, const std::string& name) {
  for (const auto& [key, value] : fields)
    if (key == name) return value;
  return {};
}

std::string PercentDecode(const std::string& text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+' && plusIsBlank) {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Splits on "&" and "=" before decoding, so an encoded %26 or %3D stays part of its value.
// "a=1&&b" gives (a, 1) and (b, empty); in "a=b=c" only the first "=" separates.
Fields ParseUrlEncoded(const std::string& text) {
  Fields fields;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    std::string pair = text.substr(start, end - start);
    if (!pair.empty()) {
      size_t eq = pair.find('=');
      std::string key = pair.substr(0, eq);
      std::string value = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
      fields.emplace_back(PercentDecode(key, true), PercentDecode(value, true));
    }
    // Moves past the "&"; when the pair ended at the text's end, this makes start size + 1 and
    // ends the loop.
    start = end + 1;
  }
  return fields;
}

Fields ParseMultipart(const std::string& body, const std::string& contentType) {
  Fields fields;
  std::string boundary = HeaderParameter(contentType, "boundary");
  if (boundary.empty()) return fields;
  const std::string delimiter = "--" + boundary;
  size_t at = body.find(delimiter);
  while (at != std::string::npos) {
    at += delimiter.size();
    if (body.compare(at, 2, "--") == 0) break;  // the closing delimiter
    if (body.compare(at, 2, "\r\n") == 0) at += 2;
    size_t headersEnd = body.find("\r\n\r\n", at);
    if (headersEnd == std::string::npos) break;
    // The search includes the line break before the delimiter, which belongs to the delimiter and
    // not to the value. A part with no delimiter after it is dropped and ends the parse.
    size_t next = body.find("\r\n" + delimiter, headersEnd + 4);
    if (next == std::string::npos) break;
    std::string headers = body.substr(at, headersEnd - at);
    std::string disposition;
    for (size_t line = 0; line < headers.size();) {
      size_t end = headers.find("\r\n", line);
      if (end == std::string::npos) end = headers.size();
      std::string h = headers.substr(line, end - line);
      // 20 is the length of "content-disposition:", so the parameters keep their original case.
      if (Lowered(h).rfind("content-disposition:", 0) == 0) disposition = h.substr(20);
      line = end + 2;
    }
    std::string name = HeaderParameter(disposition, "name");
    if (!name.empty() && Lowered(disposition).find("filename=") == std::string::npos)
      fields.emplace_back(name, body.substr(headersEnd + 4, next - headersEnd - 4));
    // Steps over the line break only, leaving `at` on the delimiter as the top of the loop
    // expects.
    at = next + 2;
  }
  return fields;
}

// On false, `out` holds whatever was decoded up to the bad reference, so callers should not use
// it.
bool HtmlDecode(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    size_t semi = text.find(';', i + 1);
    // Allows at most 11 characters between "&" and ";", so a stray "&" is refused even if a
    // semicolon comes much later.
    if (semi == std::string::npos || semi - i > 12) return false;
    std::string name = text.substr(i + 1, semi - i - 1);
    if (name == "amp") out += '&';
    else if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "quot") out += '"';
    else if (name.size() >= 2 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      size_t from = hex ? 2 : 1;
      if (from >= name.size()) return false;
      uint32_t code = 0;
      for (size_t k = from; k < name.size(); ++k) {
        int d = hex ? HexValue(name[k]) : (std::isdigit(static_cast<unsigned char>(name[k])) ? name[k] - '0' : -1);
        if (d < 0) return false;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        // Checked after each digit, so `code` cannot overflow 32 bits however many digits follow.
        if (code > 0x10FFFF) return false;
      }
      // Zero and the surrogate range are not characters that may stand alone in UTF-8.
      if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return false;
      AppendUtf8(out, code);
    } else {
      return false;
    }
    i = semi;
  }
  return true;
}

Request ReadRequest(const EnvFunction& env, const ReadFunction& readBody, const MoreFunction& moreBody) {
  Request r;
  // An unset variable reads as empty text, so a null pointer never reaches std::string.
  auto var = [&](const char* name) {
    const char* v = env(name);
    return v ? std::string(v) : std::string();
  };
  for (char c : var("REQUEST_METHOD")) r.method += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  r.pathInfo = var("PATH_INFO");
  r.scriptName = var("SCRIPT_NAME");
  r.contentType = var("CONTENT_TYPE");
  r.accept = var("HTTP_ACCEPT");
  r.origin = var("HTTP_ORIGIN");
  r.queryFields = ParseUrlEncoded(var("QUERY_STRING"));
  if (r.method.empty()) {
    r.problem = WebText(WebMsg::NoMethod);
    return r;
  }
  if (r.method != "GET" && r.method != "POST" && r.method != "HEAD" && r.method != "OPTIONS") {
    r.problem = WebText(WebMsg::MethodNotServed, {r.method});
    return r;
  }
  if (r.method != "POST") return r;

  const std::string lengthText = Trim(var("CONTENT_LENGTH"));
  size_t length = 0;
  for (char c : lengthText) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      r.problem = WebText(WebMsg::BadContentLength);
      return r;
    }
    length = length * 10 + static_cast<size_t>(c - '0');
    // Testing inside the loop keeps a long run of digits from overflowing. A length of exactly
    // MaxBody passes, and an empty CONTENT_LENGTH means zero.
    if (length > MaxBody) {
      r.problem = WebText(WebMsg::BodyTooLong, {std::to_string(MaxBody)});
      return r;
    }
  }
  std::string body(length, '\0');
  size_t got = 0;
  // readBody may deliver less than asked for, so reading goes on until the declared length or a
  // zero count.
  while (got < length) {
    size_t n = readBody(body.data() + got, length - got);
    if (n == 0) break;
    got += n;
  }
  if (got != length) {
    r.problem = WebText(WebMsg::BodyShorter);
    return r;
  }
  if (moreBody && moreBody()) {
    r.problem = WebText(WebMsg::BodyLonger);
    return r;
  }
  // Parameters such as charset or boundary are cut off before comparing. Other types leave
  // contentFields empty without setting a problem.
  std::string type = Lowered(Trim(r.contentType.substr(0, r.contentType.find(';'))));
  if (type == "application/x-www-form-urlencoded") r.contentFields = ParseUrlEncoded(body);
  else if (type == "multipart/form-data") r.contentFields = ParseMultipart(body, r.contentType);
  return r;
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 422: return "Unprocessable Content";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Bad Request";
  }
}

std::string FormatResponse(const Response& response) {
  std::string head = "Status: " + std::to_string(response.status) + " " + ReasonPhrase(response.status) + "\r\n";
  // A 204 response gets neither Content-Type nor Content-Length.
  if (response.status != 204) head += "Content-Type: " + response.contentType + "\r\n";
  head +=
      "X-Content-Type-Options: nosniff\r\n"
      "Cache-Control: no-store\r\n"
      "Content-Security-Policy: default-src 'none'; sandbox\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  if (response.status != 204) head += "Content-Length: " + std::to_string(response.content.size()) + "\r\n";
  return head + "\r\n" + response.content;
}

}  // namespace quorvel::cgi
