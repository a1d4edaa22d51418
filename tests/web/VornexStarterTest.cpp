/*
 * Sends CGI requests to TWebPrologModule and compares the status, headers and body that come back.
 * The fixture builds a request from a map of environment variables and a body string, reads it
 * with cgi::ReadRequest and passes it to Dispatch, so no web server is needed. Answers are checked
 * in two forms, tags by default and JSON when a format field or the Accept header asks for it. The
 * remaining tests cover malformed requests, calls from other origins, the place where programs and
 * settings are looked up, and the helpers that take queries and bindings apart.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "VornexStarter.h"
#include "WebFixture.h"

namespace quorvel::testing {
namespace {

// Encodes a value for a query string or form body: "?- a" becomes "%3F-+a". Without it an "&" or
// "=" in a query would be taken for a field separator.
std::string Encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // A plain char may be negative for bytes such as 0xC3, which would make std::isalnum undefined
  // and the index into hex wrong.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') out += static_cast<char>(c);
    else if (c == ' ') out += '+';
    else out += std::string("%") + hex[c >> 4] + hex[c & 15];
  }
  return out;
}

struct Requests : ::testing::Test {
  ServiceDir dir;
  Requests() {
    // tricky prints the very text that answers a failed query, and calls uses doit1 and doit3,
    // which this program does not define.
    dir.WriteProgram("demo.Prolog",
                     "member(X, [X|_]).\n"
                     "member(X, [_|T]) :- member(X, T).\n"
                     "hello :- print('hi'), nl.\n"
                     "tricky :- print('<no />'), nl.\n"
                     "loop :- loop.\n"
                     "calls :- doit1(a), doit3(a, b, c).\n");
  }
  // The response body to a request given by its environment and body.
  cgi::Response Ask(std::map<std::string, std::string> env, const std::string& body = "",
                    const std::string& program = "", double limit = 30) {
    // The path is filled in when a case leaves it out, so the default environment reaches the
    // service's own action.
    if (!env.count("PATH_INFO")) env["PATH_INFO"] = "/goProlog";
    // Shared by the two lambdas on the body: one advances it while reading, the other compares it
    // with the size to tell whether bytes remain. That is how a body longer than its
    // CONTENT_LENGTH can be noticed.
    size_t at = 0;
    cgi::Request request = cgi::ReadRequest(
        [&](const char* name) { return env.count(name) ? env.at(name).c_str() : nullptr; },
        [&](char* buffer, size_t n) {
          // Returns what is left when more is asked for, and 0 at the end, as a closed input
          // would.
          size_t k = std::min(n, body.size() - at);
          std::copy_n(body.data() + at, k, buffer);
          at += k;
          return k;
        },
        [&] { return at < body.size(); });
    TWebPrologModule module(program.empty() ? dir.Program() : program, limit);
    return module.Dispatch(request);
  }
  std::string Get(const std::string& query, const std::string& file = "demo.Prolog", const std::string& printout = "") {
    std::string qs = "myPrologFile=" + Encode(file) + "&myQuery=" + Encode(query);
    // An empty printout leaves the field out of the request instead of sending it without a value.
    if (!printout.empty()) qs += "&onlyPrintout=" + Encode(printout);
    return Ask({{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", qs}}).content;
  }
};

std::string Error(const std::string& message) { return "<error errorMsg=\"" + message + "\" />"; }

TEST_F(Requests, QueriesAndTheirBodies) {
  // The file is named without a directory: even "../prolog/demo.Prolog", which leads back to the
  // program, is refused, while blanks and quotes around the name are removed. In the query, a
  // reference such as "&#97;" is decoded before the run and a bare "&" is an error. The doit
  // predicates succeed without being defined by the program, but doit1 with two arguments fails.
  struct Case {
    const char* query;
    const char* file;
    // Value of onlyPrintout. "YES" and "true" replace the tags by the bare printout, while "y"
    // leaves them. With "true", a printed no tag comes back as "no_tag" and so differs from the
    // body of a failed query.
    const char* printout;
    std::string body;
  } cases[] = {
      {"?- member(X, [a, b]).", "demo.Prolog", "",
       "<yes X=\"a\" printout=\"\" serial=\"1\" total=\"2\" /> \r\n"
       "<yes X=\"b\" printout=\"\" serial=\"2\" total=\"2\" /> \r\n"},
      {"?- member(X, [\"q\"]), member(Y, [b]).", "demo.Prolog", "",
       "<yes X=\"\"\"q\"\"\r\nY = b\" printout=\"\" serial=\"1\" total=\"1\" /> \r\n"},
      {"?- member(z, [a]).", "demo.Prolog", "", "<no />"},
      {"member(a, [a]).", "demo.Prolog", "", Error("member(a, [a]) does not begin with ?-")},
      {"", "demo.Prolog", "", Error(" does not begin with ?-")},
      {"?- member(X, [a])", "demo.Prolog", "", Error("The query is not ended with a period")},
      {"?- member(X, (a. b)) ", "demo.Prolog", "", Error("The query is not ended with a period")},
      {"?- X = 1.5, Y = 2.", "demo.Prolog", "", "<yes X=\"1\" printout=\"\" serial=\"1\" total=\"1\" /> \r\n"},
      {"?- member(X, [a)].", "demo.Prolog", "", Error("bracket [ and ] are not paired")},
      {"?- member(X, [a])).", "demo.Prolog", "", Error("parentheses ( and ) are not paired")},
      {"?- hello.", "demo.Prolog", "", "<yes  printout=\"hi\" serial=\"1\" total=\"1\" /> \r\n"},
      {"?- hello.", "demo.Prolog", "YES", "hi\r\n\r\n"},
      {"?- hello.", "demo.Prolog", "y", "<yes  printout=\"hi\" serial=\"1\" total=\"1\" /> \r\n"},
      {"?- tricky.", "demo.Prolog", "true", "no_tag\r\n\r\n"},
      {"?- member(X, [a]).", " 'demo.Prolog' ", "", "<yes X=\"a\" printout=\"\" serial=\"1\" total=\"1\" /> \r\n"},
      {"?- member(X, [a]).", "prolog/demo.Prolog", "", Error("prolog/demo.Prolog does not exit.")},
      {"?- member(X, [a]).", "../prolog/demo.Prolog", "", Error("../prolog/demo.Prolog does not exit.")},
      {"?- member(X, [a]).", "..", "", Error(".. does not exit.")},
      {"?- member(X, [a]).", "none.Prolog", "", Error("none.Prolog does not exit.")},
      {"?- member(X, [a]) &amp; &lt;.", "demo.Prolog", "", Error("error occurs in query process")},
      {"?- member(X, ['&#97;']).", "demo.Prolog", "", "<yes X=\"'a'\" printout=\"\" serial=\"1\" total=\"1\" /> \r\n"},
      {"?- member(X, ['a&b']).", "demo.Prolog", "", Error("myQuery holds an & that begins no character reference")},
      {"?- % nothing to run.", "demo.Prolog", "", Error("the query gave no answer")},
      {"?-doit3(a,b,c).", "demo.Prolog", "", "<yes  printout=\"\" serial=\"1\" total=\"1\" /> \r\n"},
      {"?- doit1(X), doit2(a, b), doit4(1, 2, 3, 4), doit5(a, b, c, d, e), calls.", "demo.Prolog", "",
       "<yes X=\"_1\" printout=\"\" serial=\"1\" total=\"1\" /> \r\n"},
      {"?- doit1(a, b).", "demo.Prolog", "", "<no />"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.query, c.file, c.printout), c.body) << c.query << " / " << c.file;
}

TEST_F(Requests, FormBodiesAndBrokenRequests) {
  const std::string form = "myPrologFile=demo.Prolog&myQuery=" + Encode("?- member(X, [c]).");
  const std::string yes = "<yes X=\"c\" printout=\"\" serial=\"1\" total=\"1\" /> \r\n";
  EXPECT_EQ(Ask({{"REQUEST_METHOD", "POST"},
                 {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                 {"CONTENT_LENGTH", std::to_string(form.size())}},
                form)
                .content,
            yes);
  // Each value ends at the CR LF before the next delimiter, and the last delimiter has two more
  // hyphens. Values in this form are not percent-encoded, so the query stands here as typed.
  const std::string multipart =
      "--XyZ\r\nContent-Disposition: form-data; name=\"myPrologFile\"\r\n\r\ndemo.Prolog\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"myQuery\"\r\n\r\n?- member(X, [c]).\r\n--XyZ--\r\n";
  EXPECT_EQ(Ask({{"REQUEST_METHOD", "POST"},
                 {"CONTENT_TYPE", "multipart/form-data; boundary=XyZ"},
                 {"CONTENT_LENGTH", std::to_string(multipart.size())}},
                multipart)
                .content,
            yes);
  // a POST reads its content fields, not the query string
  EXPECT_EQ(Ask({{"REQUEST_METHOD", "POST"}, {"QUERY_STRING", form}, {"CONTENT_LENGTH", "0"}}).content,
            Error(" does not begin with ?-"));

  // The length cases go both ways: "short" has 5 bytes where 10 are announced, and "longer" has 6
  // where 2 are. The length 1048577 is one over the limit, and its empty body gives the message
  // about the limit and not the one about a short body, so the announced length is judged first.
  struct Case {
    std::map<std::string, std::string> env;
    std::string body;
    int status;
    std::string content;
  } cases[] = {
      {{}, "", 400, Error("the request has no method")},
      {{{"REQUEST_METHOD", "DELETE"}}, "", 400, Error("the request method DELETE is not served")},
      {{{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "10"}}, "short", 400,
       Error("the request body is shorter than its CONTENT_LENGTH")},
      {{{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "2"}}, "longer", 400,
       Error("the request body is longer than its CONTENT_LENGTH")},
      {{{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "-1"}}, "", 400,
       Error("the request has an invalid CONTENT_LENGTH")},
      {{{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "1048577"}}, "", 400,
       Error("the request body is longer than 1048576 bytes")},
      {{{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/other"}}, "", 404, Error("no action for this path")},
  };
  for (const Case& c : cases) {
    cgi::Response r = Ask(c.env, c.body);
    EXPECT_EQ(r.status, c.status) << c.content;
    EXPECT_EQ(r.content, c.content);
  }
}

TEST_F(Requests, ProgramNameLoadFailureAndTimeLimit) {
  std::map<std::string, std::string> get = {
      {"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "myPrologFile=demo.Prolog&myQuery=" + Encode("?- loop.")}};
  // The program name is accepted in either case and with or without ".exe". The time-out shows
  // that the query really ran under that name.
  for (const char* name : {"Vornex", "VORNEX.EXE", "vornex.exe"})
    EXPECT_EQ(Ask(get, "", (dir.root / name).string(), 0.3).content, Error("Error: the query ran out of time")) << name;
  // The same endless query gives the name error here, so the name is judged before the query is
  // run.
  EXPECT_EQ(Ask(get, "", (dir.root / "Vornex2").string()).content, Error("wrong file name, please use Vornex.exe"));

  // The file exists but cannot be loaded, which in the tag form gives a general message without
  // the file name.
  dir.WriteFile(dir.root / "prolog" / "broken.Prolog", "\x01\x02 garbage (((");
  EXPECT_EQ(Get("?- member(X, [a]).", "broken.Prolog"), Error("error occurs in query process"));
}

// The status and body of a JSON request; the run's time, which varies, is left out.
std::pair<int, std::string> Json(cgi::Response r) {
  EXPECT_EQ(r.contentType, "application/json; charset=utf-8");
  // The comma before the field goes with it, so ',"time_ms":0.42' disappears and the rest stays
  // well formed. Error bodies without the field pass through unchanged.
  return {r.status, std::regex_replace(r.content, std::regex(",\"time_ms\":[0-9.e+-]+"), "")};
}

TEST_F(Requests, JsonAnswers) {
  dir.WriteProgram("json.Prolog",
                   "member(X, [X|_]).\n"
                   "member(X, [_|T]) :- member(X, T).\n"
                   "say(T) :- print(T), nl.\n"
                   "loop :- loop.\n");
  // Unlike the tag form, JSON gives each variable its own member and gathers the printout of the
  // whole run in one string. Valid UTF-8 is kept, the control character 0x01 is written as an
  // escape, and the stray byte 0xFF becomes U+FFFD, the bytes EF BF BD.
  struct Case {
    // extra is appended unencoded, so its "&" separates fields. With five answers, offset 1 and
    // limit 2 give the second and third, and more is true because a fourth exists; with three
    // answers it is false. total counts the answers returned, and ok stays true when the offset
    // skips them all.
    std::string query, extra;
    // A query that cannot be parsed gives 400, but one that fails with an error while running
    // gives 422 and keeps what it had printed.
    int status;
    // The raw strings need the delimiter j because bodies contain a parenthesis followed by a
    // quote, as in "f(1)", which would end a plain raw string.
    std::string body;
  } cases[] = {
      {"?- member(X, [tom, \"b\\c\"]), member(Y, [f(1)]).", "", 200,
       R"j({"ok":true,"answers":[{"X":"tom","Y":"f(1)"},{"X":"\"b\\c\"","Y":"f(1)"}],"printout":"","total":2,"more":false})j"},
      {"?- member(z, [a]).", "", 200, R"j({"ok":false,"answers":[],"printout":"","total":0,"more":false})j"},
      {"?- member(X, [a]), say(hi), fail.", "", 200,
       R"j({"ok":false,"answers":[],"printout":"hi\r\n","total":0,"more":false})j"},
      {"?- say('one'), member(X, [a, b]), say(X).", "", 200,
       R"j({"ok":true,"answers":[{"X":"a"},{"X":"b"}],"printout":"one\r\na\r\nb\r\n","total":2,"more":false})j"},
      {"?- member(a, [a]).", "", 200, R"j({"ok":true,"answers":[{}],"printout":"","total":1,"more":false})j"},
      {"?- X = 'caf\xC3\xA9', Y = 'a\x01\x7f', Z = '\xFF'.", "", 200,
       "{\"ok\":true,\"answers\":[{\"X\":\"'caf\xC3\xA9'\",\"Y\":\"'a\\u0001\x7f'\",\"Z\":\"'\xEF\xBF\xBD'\"}],"
       "\"printout\":\"\",\"total\":1,\"more\":false}"},
      {"?- member(X, [1, 2, 3, 4, 5]).", "&limit=2&offset=1", 200,
       R"j({"ok":true,"answers":[{"X":"2"},{"X":"3"}],"printout":"","total":2,"more":true})j"},
      {"?- member(X, [1, 2, 3]).", "&limit=2&offset=1", 200,
       R"j({"ok":true,"answers":[{"X":"2"},{"X":"3"}],"printout":"","total":2,"more":false})j"},
      {"?- member(X, [1, 2]).", "&limit=0", 200, R"j({"ok":true,"answers":[],"printout":"","total":0,"more":true})j"},
      {"?- member(X, [1, 2]).", "&offset=5", 200, R"j({"ok":true,"answers":[],"printout":"","total":0,"more":false})j"},
      {"?- foo bar baz.", "", 400, R"j({"ok":false,"error":{"message":"Error: parentheses are needed","kind":"syntax"}})j"},
      {"?- member(X, [a])", "", 400,
       R"j({"ok":false,"error":{"message":"Error: A sentence end mark is missing.","kind":"syntax"}})j"},
      {"?- say(before), X is 2 * * 3.", "", 422,
       R"j({"ok":false,"error":{"message":"-- binary operator * has no operand --","kind":"run"},"printout":"before\r\n"})j"},
      {"member(a, [a]).", "", 400,
       R"j({"ok":false,"error":{"message":"member(a, [a]). does not begin with ?-","kind":"request"}})j"},
      {"?- member(X, [a]).", "&limit=-1", 400,
       R"j({"ok":false,"error":{"message":"limit must be a whole number from 0 to 1000000","kind":"request"}})j"},
      {"?- member(X, [a]).", "&offset=2000000", 400,
       R"j({"ok":false,"error":{"message":"offset must be a whole number from 0 to 1000000","kind":"request"}})j"},
      {"?- % nothing.", "", 400, R"j({"ok":false,"error":{"message":"the query gave no answer","kind":"request"}})j"},
  };
  for (const Case& c : cases) {
    std::string qs = "format=json&myPrologFile=json.Prolog&myQuery=" + Encode(c.query) + c.extra;
    EXPECT_EQ(Json(Ask({{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", qs}})), std::make_pair(c.status, c.body)) << c.query;
  }

  // No format field is given, so the Accept header decides, although it lists JSON second.
  const std::string loop = "myPrologFile=json.Prolog&myQuery=" + Encode("?- loop.");
  EXPECT_EQ(Json(Ask({{"REQUEST_METHOD", "GET"}, {"HTTP_ACCEPT", "text/html, application/json"}, {"QUERY_STRING", loop}},
                     "", "", 0.3)),
            std::make_pair(503, std::string(R"j({"ok":false,"error":{"message":"Error: the query ran out of time","kind":"time_limit"}})j")));
  const std::string missing = "format=JSON&myPrologFile=none.Prolog&myQuery=" + Encode("?- a.");
  EXPECT_EQ(Json(Ask({{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", missing}})),
            std::make_pair(404, std::string(R"j({"ok":false,"error":{"message":"none.Prolog does not exit.","kind":"file"}})j")));
  // Here the load failure names the file and has status 500, apart from the 404 of a file that is
  // not there.
  dir.WriteFile(dir.root / "prolog" / "broken.Prolog", "garbage");
  const std::string broken = "format=json&myPrologFile=broken.Prolog&myQuery=" + Encode("?- a.");
  EXPECT_EQ(Json(Ask({{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", broken}})),
            std::make_pair(500, std::string(R"j({"ok":false,"error":{"message":" cannot load broken.Prolog","kind":"file"}})j")));
  EXPECT_EQ(Json(Ask({{"REQUEST_METHOD", "PUT"}, {"HTTP_ACCEPT", "application/json"}})),
            std::make_pair(400, std::string(R"j({"ok":false,"error":{"message":"the request method PUT is not served","kind":"request"}})j")));
  // an explicit format wins over the Accept header
  const std::string tag = "format=tag&myPrologFile=json.Prolog&myQuery=" + Encode("?- member(z, [a]).");
  EXPECT_EQ(Ask({{"REQUEST_METHOD", "GET"}, {"HTTP_ACCEPT", "application/json"}, {"QUERY_STRING", tag}}).content, "<no />");
}

TEST_F(Requests, CrossOriginCallsOnlyFromListedOrigins) {
  auto ask = [&](const std::string& method, const std::string& origin, const std::vector<std::string>& allowed) {
    TServiceSettings settings;
    settings.allowedOrigins = allowed;
    std::map<std::string, std::string> env = {
        {"REQUEST_METHOD", method}, {"PATH_INFO", "/goProlog"},
        {"QUERY_STRING", "format=json&myPrologFile=demo.Prolog&myQuery=" + Encode("?- member(X, [a]).")}};
    // No origin means no variable at all, as in a call that does not come from another site's
    // page.
    if (!origin.empty()) env["HTTP_ORIGIN"] = origin;
    cgi::Request request = cgi::ReadRequest([&](const char* n) { return env.count(n) ? env.at(n).c_str() : nullptr; },
                                            [](char*, size_t) { return size_t{0}; });
    TWebPrologModule module(dir.Program(), settings);
    return module.Dispatch(request);
  };
  using Headers = cgi::Fields;
  const Headers allowedA = {{"Vary", "Origin"}, {"Access-Control-Allow-Origin", "http://a.test"}};
  // An unlisted origin still gets its GET answered with 200; what it lacks is
  // Access-Control-Allow-Origin, without which a browser keeps the response from the page. Vary is
  // sent there too, so that a cache does not reuse the response for another origin. A preflight
  // from an unlisted origin is refused with 403, while OPTIONS without an origin just lists the
  // methods.
  struct Case {
    std::string method, origin;
    std::vector<std::string> allowed;
    int status;
    Headers headers;
  } cases[] = {
      {"GET", "http://a.test", {}, 200, {}},
      {"OPTIONS", "http://a.test", {}, 403, {}},
      {"GET", "http://a.test", {"http://b.test", "http://a.test"}, 200, allowedA},
      {"GET", "http://c.test", {"http://a.test"}, 200, {{"Vary", "Origin"}}},
      {"OPTIONS", "http://a.test", {"http://a.test"}, 204,
       {{"Vary", "Origin"}, {"Access-Control-Allow-Origin", "http://a.test"}, {"Access-Control-Allow-Methods", "GET, POST"},
        {"Access-Control-Allow-Headers", "Content-Type, Accept"}, {"Access-Control-Max-Age", "600"}}},
      {"OPTIONS", "http://c.test", {"http://a.test"}, 403, {}},
      {"OPTIONS", "", {}, 204, {{"Allow", "GET, POST, HEAD, OPTIONS"}}},
  };
  for (const Case& c : cases) {
    cgi::Response r = ask(c.method, c.origin, c.allowed);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.origin;
    EXPECT_EQ(r.headers, c.headers) << c.method << " " << c.origin;
  }
  EXPECT_EQ(ask("OPTIONS", "http://c.test", {"http://a.test"}).content,
            R"j({"ok":false,"error":{"message":"the origin http://c.test may not call this service","kind":"request"}})j");

  // The file mixes a comment line, a leading blank and two origins on one line separated by a
  // comma.
  dir.WriteFile(dir.root / "allowed-origins", "# pages that may call the service\nhttp://a.test\n http://b.test, http://d.test\n");
  TServiceSettings read = TServiceSettings::Read(
      [](const char* name) { return std::string(name) == "VORNEX_ALLOWED_ORIGINS" ? "http://e.test" : nullptr; },
      dir.root.string());
  // The origin from the variable comes first, then those of the file in their order.
  EXPECT_EQ(read.allowedOrigins, (std::vector<std::string>{"http://e.test", "http://a.test", "http://b.test", "http://d.test"}));
  // With neither variable nor file the list is empty, and reading it is no error.
  EXPECT_TRUE(TServiceSettings::Read([](const char*) { return nullptr; }, "/nonexistent").allowedOrigins.empty());
}

// An installed program is not beside its files: the web server names their directory.
TEST_F(Requests, FilesFromTheDirectoryTheServerNames) {
  std::map<std::string, std::string> get = {
      {"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "myPrologFile=demo.Prolog&myQuery=" + Encode("?- member(X, [a]).")}};
  // Nothing is stored under this path; it matters because programs are looked up from the
  // directory of the program name.
  const std::string installed = (dir.root / "cgi-bin" / "Vornex").string();
  EXPECT_EQ(Ask(get, "", installed).content, Error("demo.Prolog does not exit."));
  ::setenv("VORNEX_DIR", dir.root.c_str(), 1);
  // The variable is set for the whole process and not in the request's map. EXPECT_EQ lets the
  // test go on after a mismatch, so unsetenv still runs and later tests do not inherit the
  // directory.
  EXPECT_EQ(Ask(get, "", installed).content, "<yes X=\"a\" printout=\"\" serial=\"1\" total=\"1\" /> \r\n");
  ::unsetenv("VORNEX_DIR");
  dir.WriteFile(dir.root / "allowed-origins", "http://a.test\n");
  // A named copy, because the lambda returns a pointer into it; the c_str() of a temporary would
  // dangle.
  const std::string root = dir.root.string();
  auto env = [&](const char* name) { return std::string(name) == "VORNEX_DIR" ? root.c_str() : nullptr; };
  // The directory passed in has no allowed-origins file, so the origin must come from the one
  // VORNEX_DIR names.
  EXPECT_EQ(TServiceSettings::Read(env, (dir.root / "cgi-bin").string()).allowedOrigins,
            std::vector<std::string>{"http://a.test"});
}

TEST_F(Requests, ElementsAndHelpers) {
  TWebPrologModule module(dir.Program());
  // Reused by the cases, so SplitElements has to replace the old elements; leftovers would break
  // the next comparison.
  std::vector<std::string> list;
  // Text in parentheses stays in one element together with its name, commas included. An "=" is
  // joined to the name before it and the blanks around it vanish, but a quoted value after it is
  // an element of its own. An unclosed quote still returns true, and its text is left out of the
  // list.
  struct Case {
    std::string query;
    std::vector<std::string> elements;
  } cases[] = {
      {"?- X = f(a, b).", {"?-", "X=f(a, b)", "."}},
      {"?- p('it''s', \"a b\"), !; q ? r.", {"?-", "p('it''s', \"a b\")", ",", "!", ";", "q", "?", "r", "."}},
      {"?- x = 'a\"'\"b'.", {"?-", "x=", "'a\"'\"b'", "."}},
      {"?- x = 'open", {"?-", "x="}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(module.SplitElements(c.query, list)) << c.query;
    EXPECT_EQ(list, c.elements) << c.query;
  }
  // Blanks are removed both outside and inside the quotes, while a single quote mark is no pair
  // and stays.
  EXPECT_EQ(TWebPrologModule::Unquote("  ' demo '  "), "demo");
  EXPECT_EQ(TWebPrologModule::Unquote("'"), "'");
  EXPECT_EQ(TWebPrologModule::FormatBinding(" \r\n"), "");
  // The first "=" divides name from value; the second belongs to the value, whose double quotes
  // are doubled inside the attribute.
  EXPECT_EQ(TWebPrologModule::FormatBinding("X = \"a\" = b\r\n"), "X=\"\"\"a\"\" = b\"");
}

}  // namespace
}  // namespace quorvel::testing
