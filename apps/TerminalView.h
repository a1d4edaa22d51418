#pragma once
#include <csignal>
#include <string>

#include "core/RunConsole.h"

namespace quorvel {

// The run console on a terminal: typed lines come from standard input (with line
// editing on a terminal), the display's output lines go to standard output and
// message boxes become lines on standard error.
class TerminalView : public TAskUser, public ConsoleView {
 public:
  explicit TerminalView(bool interactive) : interactive_(interactive) {}
  void Attach(TRunConsole& console) { console_ = &console; }

  void ShowError(const std::string& message) override;
  void ShowInformation(const std::string& message) override;
  bool Confirm(const std::string& question) override;
  void PumpEvents() override;
  void LinesAppended(int, int) override { Print(); }
  void LinesChanged(int, int) override { Print(); }
  void LinesRemoved(int first, int) override {
    if (printed_ > static_cast<size_t>(first)) printed_ = first;
    Print();
  }
  void StateChanged() override { Print(); }
  void DisplayFull() override;
  void Warning(const std::string& message) override;
  void Note(const std::string& message) override;
  bool ReadProgramLine(std::string& line) override {
    Print();
    return ReadLine(line);
  }
  void CloseConsole() override {
    if (!closed_ && viewsOnClose_) PrintViews();
    closed_ = true;
  }
  void PrintViewsOnClose() { viewsOnClose_ = true; }

  // Reads commands and typed lines until standard input ends or the console closes, then closes it.
  void ReadUntilClosed();
  // One line from standard input; false at its end.
  bool ReadLine(std::string& line);
  void PrintViews();
  bool Closed() const { return closed_; }
  bool ErrorReported() const { return errorReported_; }

  static volatile std::sig_atomic_t Interrupted;  // set by Ctrl-C

 private:
  void Print();

  bool interactive_;
  TRunConsole* console_ = nullptr;
  size_t printed_ = 0;  // display lines already shown or passed over
  bool closed_ = false;
  bool errorReported_ = false;
  bool viewsOnClose_ = false;
};

}  // namespace quorvel
