#pragma once
#include <string>
#include <vector>

#include "Cgi.h"
#include "JsonAnswer.h"
#include "PrologClassUnit.h"

namespace quorvel {

// What the web server may set for the service, from its environment (and the file
// "allowed-origins" beside the program, or in VORNEX_DIR): bounds of one request and who may call it.
struct TServiceSettings {
  double timeLimit = 30;          // VORNEX_TIME_LIMIT: seconds, more than 0 and at most 30
  size_t answerLimit = 10 << 20;  // VORNEX_ANSWER_LIMIT: bytes of answers and printout
  size_t dumpLimit = 1 << 20;     // VORNEX_DUMP_LIMIT: bytes of one file of dumpDepot2File
  size_t dataLimit = 64 << 20;    // VORNEX_DATA_LIMIT: bytes of all files in data/
  std::vector<std::string> allowedOrigins;  // VORNEX_ALLOWED_ORIGINS: none by default

  // `env` gives an environment variable (nullptr when unset).
  static TServiceSettings Read(const cgi::EnvFunction& env, const std::string& programDir);
};

// The web module: one action, "/goProlog", answered from a compiled program in the
// "prolog" directory beside the program. Programs' own files live in "data" beside it.
// The environment variable VORNEX_DIR names another directory that holds both.
class TWebPrologModule {
 public:
  // `programPath`: the real path of the running program.
  explicit TWebPrologModule(const std::string& programPath, double timeLimitSeconds = 30);
  TWebPrologModule(const std::string& programPath, const TServiceSettings& settings);

  // The response to one request (always exactly one).
  cgi::Response Dispatch(const cgi::Request& request);

  void WebModuleCreate();
  void WebModule1WebAction1Action(const cgi::Request& request, bool& handled);
  void WebPrologAnswersReady(void* sender, int y1n2e3, int serialOrder, const std::string& resultString,
                             const std::string& printoutStr);
  void WebPrologOneAnswerReady(void* sender, int answerTotal);
  void SendError(const std::string& message);

  static std::string Unquote(const std::string& text);
  // False when the error has been answered.
  bool SplitElements(const std::string& query, std::vector<std::string>& list);
  static std::string FormatBinding(const std::string& text);

  TPcom WebProlog;
  std::string FProgramDir;
  bool FOnlyPrintout = false;
  std::vector<std::string> FAnswerList;

  // The program file a request names (for a FastCGI parent that loads it ahead).
  static std::string ProgramFileOf(const cgi::Request& request);
  // Loads the program file ahead of requests and keeps its clean image; false when it cannot.
  bool PrepareProgram(const std::string& prologFile);
  void ApplySettings(const TServiceSettings& settings);
  // The answer to `request` when it could not be served at all (the process serving it died).
  cgi::Response FailureResponse(const cgi::Request& request, bool timedOut);

 private:
  void Send(const std::string& content, int status = 200);
  // An error before the query runs: in the tag format its message alone; in JSON with its kind and status.
  void Reject(const char* kind, int status, const std::string& message, int tagStatus = 200);
  bool WantsJson(const cgi::Request& request) const;
  void AnswerPreflight(const cgi::Request& request);
  void AddOriginHeaders(const cgi::Request& request);
  bool OriginAllowed(const std::string& origin) const;
  // The JSON form of the action: the query as typed, paging, the engine's own messages.
  void JsonAction(const cgi::Fields& fields);
  bool LoadNamedProgram(const std::string& prologFile);
  // The run ended at a bound of the service, whose own message is answered.
  bool ServiceLimitHit() const;

  std::string programPath_;
  TServiceSettings settings_;
  bool nameAccepted_ = false;
  bool sent_ = false;
  cgi::Response response_;
  bool json_ = false;
  bool jsonRunning_ = false;
  int jsonEvents_ = 0;  // solutions and no-solution reports of the run
  TJsonAnswer jsonAnswer_;
  std::string jsonError_, jsonErrorKind_;
};

// The program: reads the request from the environment and standard input, writes the response.
// Started by a web server as a FastCGI application (standard input a listening socket), it
// serves request after request instead.
int RunVornex();
// True unless standard input is a FastCGI listening socket.
bool IsStartedByCgi();
// The FastCGI loop: each request is served by a copy of this process (fork) that holds the
// clean image of its program, so nothing one request does reaches the next.
int RunFastCgi(const std::string& programPath);

}  // namespace quorvel
