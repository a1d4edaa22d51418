// quorvel [FILE...]: the terminal console. Consults each FILE, then reads
// clauses and queries from standard input.
#include <unistd.h>

#include <cstdio>

#include "TerminalHost.h"
#include "frontend/Coding.h"

int main(int argc, char** argv) {
  using namespace quorvel;
  bool interactive = isatty(STDIN_FILENO);
  TerminalHost host(interactive);
  TEngine engine(host);
  TCoding coding(engine);

  for (int i = 1; i < argc && !coding.HaltRequested; ++i) {
    coding.ResetClauseState();
    coding.ConsultFile(argv[i]);
    coding.ResetClauseState();
    engine.ResetAfterQuery();
  }
  while (!coding.HaltRequested && !host.AtEnd()) {
    host.InputMode = ConsoleLines;
    coding.RunSubmittedInput();
  }
  if (interactive && !coding.HaltRequested) std::fputc('\n', stdout);
  return host.ErrorReported() ? 1 : 0;
}
