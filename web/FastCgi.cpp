// The FastCGI mode of the service: the web server keeps the process and hands it
// request after request over the FastCGI protocol (libfcgi reads and writes its records).
#include <fcgiapp.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "VornexStarter.h"

namespace quorvel {

namespace {

// Programs kept loaded, by file name; a few, so that a site's programs need not take turns.
constexpr size_t KeptPrograms = 16;

// How the copy that served a request ended.
enum class Outcome { Answered, TimedOut, Died };

Outcome AwaitChild(pid_t child, double seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  sigset_t childEnded;
  sigemptyset(&childEnded);
  sigaddset(&childEnded, SIGCHLD);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(child, &status, WNOHANG);
    if (r == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Answered : Outcome::Died;
    if (r < 0 && errno != EINTR) return Outcome::Died;
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return Outcome::TimedOut;
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    sigtimedwait(&childEnded, nullptr, &wait);
  }
}

void Write(FCGX_Request& request, const cgi::Request& parsed, const cgi::Response& response) {
  std::string bytes = cgi::FormatResponse(response);
  if (parsed.method == "HEAD") bytes.resize(bytes.find("\r\n\r\n") + 4);
  FCGX_PutStr(bytes.data(), static_cast<int>(bytes.size()), request.out);
}

}  // namespace

bool IsStartedByCgi() { return FCGX_IsCGI() != 0; }

int RunFastCgi(const std::string& programPath) {
  if (FCGX_Init() != 0) return 1;
  signal(SIGPIPE, SIG_IGN);
  // SIGCHLD stays blocked here, so the wait for a copy can take it as it comes
  sigset_t childEnded, before;
  sigemptyset(&childEnded);
  sigaddset(&childEnded, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childEnded, &before);

  {
    // a first run builds what every run shares (the run loop's dispatch table), here once
    // rather than in each copy
    TPcom first;
    first.Open();
    first.FLoaded = true;
    first.RunQuery("?- true.");
  }
  const std::string programDir = std::filesystem::path(programPath).parent_path().string();
  std::map<std::string, std::unique_ptr<TWebPrologModule>> modules;
  std::unique_ptr<TWebPrologModule> spare;
  int loads = -1;
  FCGX_Request request;
  FCGX_InitRequest(&request, 0, 0);
  while (FCGX_Accept_r(&request) >= 0) {
    char** params = request.envp;
    const cgi::EnvFunction env = [params](const char* name) -> const char* {
      if (const char* v = FCGX_GetParam(name, params)) return v;
      return std::getenv(name);
    };
    cgi::Request parsed = cgi::ReadRequest(
        env,
        [&](char* buffer, size_t n) -> size_t {
          int got = FCGX_GetStr(buffer, static_cast<int>(n), request.in);
          return got > 0 ? static_cast<size_t>(got) : 0;
        },
        [&] { return FCGX_GetChar(request.in) != EOF; });
    const TServiceSettings settings = TServiceSettings::Read(env, programDir);

    // the module that holds the named program; a request naming none that loads is answered by the spare
    const std::string file = TWebPrologModule::ProgramFileOf(parsed);
    auto it = modules.find(file);
    if (it == modules.end()) {
      auto loaded = std::make_unique<TWebPrologModule>(programPath, settings);
      if (loaded->PrepareProgram(file)) {
        if (modules.size() >= KeptPrograms) modules.clear();
        it = modules.emplace(file, std::move(loaded)).first;
      }
    } else if (!it->second->PrepareProgram(file)) {
      modules.erase(it);
      it = modules.end();
    }
    if (!spare) spare = std::make_unique<TWebPrologModule>(programPath, settings);
    TWebPrologModule* module = it != modules.end() ? it->second.get() : spare.get();
    if (module->WebProlog.LoadCount != loads) {
      // a load leaves freed buffers behind; returned, they are not copied into every fork
      malloc_trim(0);
      loads = module->WebProlog.LoadCount;
    }

    const pid_t child = fork();
    if (child == 0) {
      sigprocmask(SIG_SETMASK, &before, nullptr);
      module->ApplySettings(settings);
      Write(request, parsed, module->Dispatch(parsed));
      FCGX_Finish_r(&request);
      _exit(0);
    }
    Outcome outcome = child < 0 ? Outcome::Died : AwaitChild(child, std::ceil(settings.timeLimit) + 2);
    if (outcome == Outcome::Answered) {
      // the copy has answered and closed the request; this process only lets go of it
      FCGX_Detach(&request);
      FCGX_Free(&request, 1);
    } else {
      Write(request, parsed, module->FailureResponse(parsed, outcome == Outcome::TimedOut));
    }
  }
  return 0;
}

}  // namespace quorvel
