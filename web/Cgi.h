#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A small CGI layer: the request from the environment and standard input, the
// response as a CGI header block and body.
namespace quorvel::cgi {

constexpr size_t MaxBody = 1 << 20;

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method;       // REQUEST_METHOD, upper case
  std::string pathInfo;     // PATH_INFO
  std::string scriptName;   // SCRIPT_NAME
  std::string contentType;  // CONTENT_TYPE
  std::string accept;       // HTTP_ACCEPT
  std::string origin;       // HTTP_ORIGIN: the page's origin in a cross-origin call
  Fields queryFields;       // from QUERY_STRING
  Fields contentFields;     // from the body (form types only)
  std::string problem;      // why the request cannot be served; empty when it can
};

struct Response {
  int status = 200;
  std::string content;
  std::string contentType = "text/html";
  Fields headers;  // further header lines, in order
};

// The value of the first field called `name`, or empty.
std::string FieldValue(const Fields& fields, const std::string& name);

// Percent-decoding; with `plusIsBlank` a "+" is a blank. A "%" without two hex digits stays as it is.
std::string PercentDecode(const std::string& text, bool plusIsBlank);
Fields ParseUrlEncoded(const std::string& text);
// Form fields of a multipart/form-data body (file parts are left out).
Fields ParseMultipart(const std::string& body, const std::string& contentType);
// The named references for &, <, > and " and numeric references; false when an "&"
// begins none of them.
bool HtmlDecode(const std::string& text, std::string& out);

// Reads a request: `env` gives an environment variable (nullptr when unset) and
// `readBody` reads up to n bytes of the body into a buffer, giving the count read
// (0 at the end). A problem with the request is left in `problem`.
using EnvFunction = std::function<const char*(const char*)>;
using ReadFunction = std::function<size_t(char*, size_t)>;
// True when body bytes beyond CONTENT_LENGTH are already waiting.
using MoreFunction = std::function<bool()>;
Request ReadRequest(const EnvFunction& env, const ReadFunction& readBody, const MoreFunction& moreBody = nullptr);

// The reason phrase of an HTTP status.
const char* ReasonPhrase(int status);
// The CGI header block and body.
std::string FormatResponse(const Response& response);

}  // namespace quorvel::cgi
