#pragma once
#include <QDialog>
#include <QElapsedTimer>

#include "core/RunConsole.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace quorvel {

class TFrameForm;

// A plain window on the run console: the display, one input line and the status text.
class TPlainConsole : public QDialog, public ConsoleView {
  Q_OBJECT
 public:
  explicit TPlainConsole(TFrameForm& frame);
  ~TPlainConsole() override;

  TRunConsole& Model() { return console_; }
  QPlainTextEdit* DisplayView() const { return display_; }
  QLineEdit* Input() const { return input_; }
  // Milliseconds of the pause after the closing banner.
  int ClosingPause = 2000;

  void Run();
  void BuildAndRun(const std::string& projectPath, const std::vector<std::string>& files);
  // Types a line below the marker and presses Enter.
  void Submit(const QString& line);
  QString DisplayText() const;

  void PumpEvents() override;
  void Pause(int milliseconds) override;
  void StateChanged() override;
  void LinesAppended(int, int) override { dirty_ = true; }
  void LinesChanged(int, int) override { dirty_ = true; }
  void LinesRemoved(int, int) override { dirty_ = true; }
  void CloseConsole() override;
  void BuildFinished() override;
  bool ReadOpenEditor(const std::string& path, std::vector<std::string>& lines) override;
  void ShowSourceLine(const std::string& path, const std::vector<std::string>& lines, int line, bool openNew) override;

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override { close(); }

 private:
  void Render();
  bool Busy() const;

  TFrameForm& frame_;
  TRunConsole console_;
  QPlainTextEdit* display_;
  QLineEdit* input_;
  QLabel* status_;
  bool dirty_ = false;
  bool buildStopped_ = false;
  bool closeAfterRun_ = false;
  QElapsedTimer lastRender_;
};

}  // namespace quorvel
