// The FastCGI mode of the service: the web server keeps the process and hands it
// request after request over the FastCGI protocol (libfcgi reads and writes its records).
#include <fcgiapp.h>
#include <fcntl.h>
#include <poll.h>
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
#include <vector>

#include "VornexStarter.h"

namespace quorvel {

namespace {

// Programs kept loaded, by file name; a few, so that a site's programs need not take turns.
constexpr size_t KeptPrograms = 16;

// How many requests one process serves at once (each in a copy of its own).
int CopiesAtOnce() {
  const char* text = std::getenv("VORNEX_COPIES");
  const int n = text ? std::atoi(text) : 0;
  return n >= 1 && n <= 256 ? n : 16;
}

// One request being served: its connection, the copy serving it and when that copy is overdue.
struct Slot {
  FCGX_Request request{};
  cgi::Request parsed;
  TServiceSettings settings;
  pid_t copy = 0;  // 0: the slot is free
  std::chrono::steady_clock::time_point deadline;
  bool killed = false;
};

void OnChildEnded(int) {}  // only interrupts the wait

volatile sig_atomic_t stopping = 0;  // the web server asked the process to end (SIGTERM or SIGUSR1)
void OnStop(int) { stopping = 1; }

void Write(FCGX_Request& request, const cgi::Request& parsed, const cgi::Response& response) {
  std::string bytes = cgi::FormatResponse(response);
  if (parsed.method == "HEAD") bytes.resize(bytes.find("\r\n\r\n") + 4);
  FCGX_PutStr(bytes.data(), static_cast<int>(bytes.size()), request.out);
}

}  // namespace

bool IsStartedByCgi() { return FCGX_IsCGI() != 0; }

int RunFastCgi(const std::string& programPath) {
  using Clock = std::chrono::steady_clock;
  if (FCGX_Init() != 0) return 1;
  signal(SIGPIPE, SIG_IGN);
  // SIGCHLD is taken only while waiting, so that a copy's end interrupts the wait and nothing else
  struct sigaction ended {};
  ended.sa_handler = OnChildEnded;
  sigaction(SIGCHLD, &ended, nullptr);
  // in place of libfcgi's own, which only end a wait in accept: no new request is taken, the
  // copies at work finish theirs, and the process ends
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGUSR1, &stop, nullptr);
  sigset_t childEnded, waiting;
  sigemptyset(&childEnded);
  sigaddset(&childEnded, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childEnded, &waiting);
  sigdelset(&waiting, SIGCHLD);
  // accept never waits: poll says when a connection may be there (another process may take it first)
  fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);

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
  auto spare = std::make_unique<TWebPrologModule>(programPath, TServiceSettings{});
  int loads = -1;
  std::vector<Slot> slots(static_cast<size_t>(CopiesAtOnce()));
  for (Slot& slot : slots) FCGX_InitRequest(&slot.request, 0, 0);

  for (;;) {
    // copies that have ended: their requests are answered, by them or here; overdue ones are stopped
    Clock::time_point now = Clock::now(), next = now + std::chrono::hours(1);
    size_t free = slots.size();
    for (Slot& slot : slots) {
      if (slot.copy == 0) continue;
      int status = 0;
      const pid_t r = waitpid(slot.copy, &status, WNOHANG);
      if (r == slot.copy || (r < 0 && errno == ECHILD)) {
        if (r == slot.copy && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
          // the copy has answered and closed the request; this process only lets go of it
          FCGX_Detach(&slot.request);
          FCGX_Free(&slot.request, 1);
        } else {
          spare->ApplySettings(slot.settings);
          Write(slot.request, slot.parsed, spare->FailureResponse(slot.parsed, slot.killed));
          FCGX_Finish_r(&slot.request);
        }
        slot.copy = 0;
        continue;
      }
      --free;
      if (!slot.killed && now >= slot.deadline) {
        kill(slot.copy, SIGKILL);
        slot.killed = true;
      }
      if (!slot.killed) next = std::min(next, slot.deadline);
    }

    if (stopping && free == slots.size()) return 0;
    if (stopping) free = 0;
    pollfd listening{0, POLLIN, 0};
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(next - now).count();
    timespec timeout{static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
    // with every slot taken, only a copy's end (or a deadline) is waited for
    if (ppoll(&listening, free > 0 ? 1 : 0, &timeout, &waiting) <= 0 || free == 0) continue;
    if (listening.revents & (POLLERR | POLLNVAL)) return 1;

    Slot* slot = nullptr;
    for (Slot& s : slots)
      if (s.copy == 0) slot = &s;
    FCGX_Request& request = slot->request;
    if (FCGX_Accept_r(&request) < 0) continue;  // another process took the connection, or it went away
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
    slot->parsed = parsed;
    slot->settings = settings;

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
    TWebPrologModule* module = it != modules.end() ? it->second.get() : spare.get();
    if (module->WebProlog.LoadCount != loads) {
      // a load leaves freed buffers behind; returned, they are not copied into every fork
      malloc_trim(0);
      loads = module->WebProlog.LoadCount;
    }

    const pid_t child = fork();
    if (child == 0) {
      sigprocmask(SIG_SETMASK, &waiting, nullptr);
      signal(SIGCHLD, SIG_DFL);
      signal(SIGTERM, SIG_DFL);
      signal(SIGUSR1, SIG_DFL);
      for (Slot& other : slots)
        if (&other != slot && other.copy != 0 && other.request.ipcFd >= 0) close(other.request.ipcFd);
      module->ApplySettings(settings);
      Write(request, parsed, module->Dispatch(parsed));
      FCGX_Finish_r(&request);
      _exit(0);
    }
    if (child < 0) {
      spare->ApplySettings(settings);
      Write(request, parsed, spare->FailureResponse(parsed, false));
      FCGX_Finish_r(&request);
      continue;
    }
    slot->copy = child;
    slot->killed = false;
    slot->deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(std::ceil(settings.timeLimit) + 2));
  }
  return 0;
}

}  // namespace quorvel
