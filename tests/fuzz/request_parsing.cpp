// Request parsing: the CGI fields and body, character references, the query's elements and lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Cgi.h"
#include "VornexStarter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvel;
  const std::string input(reinterpret_cast<const char*>(data), size);
  // method, content type, query string, body, Accept and Origin, separated by NUL bytes
  std::string part[6];
  for (size_t i = 0, k = 0; i < input.size(); ++i) {
    if (input[i] == '\0' && k < 5) ++k;
    else part[k] += input[i];
  }
  const std::string length = std::to_string(part[3].size() + (size % 3 == 0 ? 1 : 0));
  size_t at = 0;
  cgi::Request request = cgi::ReadRequest(
      [&](const char* name) -> const char* {
        std::string n = name;
        if (n == "REQUEST_METHOD") return part[0].c_str();
        if (n == "CONTENT_TYPE") return part[1].c_str();
        if (n == "QUERY_STRING") return part[2].c_str();
        if (n == "CONTENT_LENGTH") return length.c_str();
        if (n == "HTTP_ACCEPT") return part[4].c_str();
        if (n == "HTTP_ORIGIN") return part[5].c_str();
        if (n == "PATH_INFO") return "/goProlog";
        return nullptr;
      },
      [&](char* buffer, size_t n) {
        size_t k = std::min(n, part[3].size() - at);
        std::copy_n(part[3].data() + at, k, buffer);
        at += k;
        return k;
      });
  static TWebPrologModule module("/nonexistent/Vornex", [] {
    TServiceSettings settings;
    settings.allowedOrigins = {"http://a.test"};
    return settings;
  }());
  // the whole request path short of running a query (no program file exists): format, paging, origins
  module.Dispatch(request);
  std::vector<std::string> elements;
  for (const cgi::Fields* fields : {&request.queryFields, &request.contentFields}) {
    std::string decoded;
    if (cgi::HtmlDecode(cgi::FieldValue(*fields, "myQuery"), decoded)) {
      module.SplitElements(TWebPrologModule::Unquote(decoded), elements);
      module.WebProlog.QueryLines.clear();
      module.WebProlog.SplitQuery(decoded);
    }
    TWebPrologModule::FormatBinding(cgi::FieldValue(*fields, "myPrologFile"));
  }
  module.WebProlog.QueryLines.clear();
  module.WebProlog.SplitQuery(input);
  module.SplitElements(input, elements);
  return 0;
}
