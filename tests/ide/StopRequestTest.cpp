#include <gtest/gtest.h>

#include "core/RunConsole.h"

namespace quorvel {
namespace {

// A window system that presses F4 (and says Yes) once the run has pumped `stopAt`
// times, and counts the pumps of the same run after that.
class StoppingUi : public TAskUser, public ConsoleView {
 public:
  TRunConsole* console = nullptr;
  int stopAt = 3;
  int pumps = 0;
  int pumpsAfterStop = 0;
  bool stopping = false, stopped = false;

  void ShowError(const std::string&) override {}
  void ShowInformation(const std::string&) override {}
  bool Confirm(const std::string&) override { return true; }
  void PumpEvents() override {
    if (stopping) return;  // the stop handler's own pump
    if (stopped) {
      if (console->FState == TRunConsole::Running) ++pumpsAfterStop;
      return;
    }
    if (++pumps < stopAt || console->FState == TRunConsole::Ready) return;
    stopping = true;
    console->AbortKey();
    stopping = false;
    stopped = true;
  }
};

std::string Output(const TRunConsole& c, size_t from) {
  std::string text;
  for (size_t i = from; i < c.Display.size(); ++i)
    if (c.Display[i].origin == DisplayLine::Output || c.Display[i].origin == DisplayLine::Completed)
      text += c.Display[i].text + "\n";
  return text;
}

// Runaway queries, each stopped in turn: a stop ends the run before the host is
// pumped again, and the console goes on answering with its program intact.
TEST(StopRequest, HundredStopsInARowEachEndTheRunAndTheConsoleLivesOn) {
  StoppingUi ui;
  TRunConsole console(ui, ui);
  ui.console = &console;
  console.StartQoProlog();
  for (const char* clause : {"keep(1).", "loop :- loop.", "deep(N) :- M is N + 1, deep(M), true."}) {
    console.Type(clause);
    console.Enter();
  }
  struct Runaway {
    const char* query;
    bool trace;
  };
  const Runaway runaways[] = {
      {"?- repeat, fail.", false},
      {"?- deep(0).", false},
      {"?- repeat, assert(k%(1)), fail.", false},  // % becomes the round: clause chains stay short
      {"?- loop.", true},
      {"?- deep(0).", true},
  };
  for (int i = 0; i < 100; ++i) {
    const Runaway& r = runaways[i % std::size(runaways)];
    SCOPED_TRACE(std::to_string(i) + " " + r.query);
    ui.pumps = ui.pumpsAfterStop = 0;
    ui.stopped = false;
    if (r.trace) console.TraceAllClauses();
    std::string query = r.query;
    if (auto at = query.find('%'); at != std::string::npos) query.replace(at, 1, std::to_string(i));
    console.Type(query);
    console.Enter();
    ASSERT_TRUE(ui.stopped);
    // a trace line already being written may pump once more; no instruction runs after
    EXPECT_LE(ui.pumpsAfterStop, r.trace ? 1 : 0);
    EXPECT_EQ(console.FState, TRunConsole::Ready);

    ui.stopped = true;  // no stop for the check
    size_t from = console.Display.size();
    console.Type("?- keep(X).");
    console.Enter();
    ASSERT_EQ(Output(console, from), "\nX = 1\n** yes\n");
  }
}

}  // namespace
}  // namespace quorvel
