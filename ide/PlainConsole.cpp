/*
 * Runs the console in a modal dialog with a read-only display, one input line and a status label.
 * The console reports back through the ConsoleView overrides: line changes only mark the display
 * dirty, and Render then rebuilds the whole text from console_.Display. A typed line goes through
 * Submit to the console, which calls PumpEvents and Pause on this window. Closing while the
 * console is busy is put off: a stop is requested, closeAfterRun_ is set, and Submit closes the
 * window once Enter has returned.
 */
#include "PlainConsole.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "MDIEdit.h"
#include "MDIFrame.h"

namespace quorvel {

TPlainConsole::TPlainConsole(TFrameForm& frame) : QDialog(&frame), frame_(frame), console_(frame.Ask(), *this) {
  setObjectName("RunBox");
  setWindowTitle("Quorvel Run");
  setModal(true);
  status_ = new QLabel(" Ready");
  status_->setObjectName("StatusBar");
  display_ = new QPlainTextEdit;
  display_->setObjectName("RunInterface");
  display_->setReadOnly(true);
  display_->setFont(QFont("Courier New", 10));
  display_->setLineWrapMode(QPlainTextEdit::NoWrap);
  input_ = new QLineEdit;
  input_->setObjectName("Input");
  input_->setFont(QFont("Courier New", 10));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status_);
  layout->addWidget(display_, 1);
  layout->addWidget(input_);
  connect(input_, &QLineEdit::returnPressed, this, [this] {
    QString line = input_->text();
    // The text is copied before the field is cleared, because Submit may run a whole query before
    // it returns.
    input_->clear();
    Submit(line);
  });
  resize(800, 560);
  lastRender_.start();
}

TPlainConsole::~TPlainConsole() { console_.ReleaseEngine(); }

bool TPlainConsole::Busy() const { return console_.FState == TRunConsole::Loading || console_.FState == TRunConsole::Running; }

void TPlainConsole::Run() {
  console_.StartQoProlog(1);
  Render();
  input_->setFocus();
  exec();
}

void TPlainConsole::BuildAndRun(const std::string& projectPath, const std::vector<std::string>& files) {
  // Reset before the build, since CloseConsole and BuildFinished set it from inside the call
  // below. If either did, or no engine exists afterwards, the modal loop is not entered.
  buildStopped_ = false;
  console_.BuildAndRun(projectPath, files);
  Render();
  if (!buildStopped_ && console_.engine()) {
    frame_.AnimateProgress(30, 16, 3, 0);
    frame_.AnimateProgress(15, 16, 2, 0);
    input_->setFocus();
    exec();
  }
  frame_.ProgressBar()->setValue(0);
}

void TPlainConsole::Submit(const QString& line) {
  if (console_.FState != TRunConsole::Ready) return;
  console_.Type(line.toStdString());
  console_.Enter();
  Render();
  if (closeAfterRun_) {
    // Cleared before close(), so that the request is used up once.
    closeAfterRun_ = false;
    close();
  }
}

QString TPlainConsole::DisplayText() const { return display_->toPlainText(); }

void TPlainConsole::Render() {
  dirty_ = false;
  QStringList lines;
  for (const auto& line : console_.Display) lines << QString::fromStdString(line.text);
  display_->setPlainText(lines.join('\n'));
  // Replacing the text loses the scroll position, so the view is moved to the newest line again.
  display_->verticalScrollBar()->setValue(display_->verticalScrollBar()->maximum());
  lastRender_.restart();
}


void TPlainConsole::PumpEvents() {
  // A full rebuild is costly with many lines, so changes are gathered and drawn at most about
  // every 100 ms. With changes at 20, 50 and 120 ms after the last drawing, a call at 120 ms draws
  // all three at once.
  if (dirty_ && lastRender_.elapsed() > 100) Render();
  QApplication::processEvents();
}

void TPlainConsole::Pause(int milliseconds) {
  // Draws pending lines first, even when the wait itself is skipped, so the user sees the final
  // text during the pause.
  Render();
  if (milliseconds <= 0 || ClosingPause <= 0) return;
  QEventLoop wait;
  QTimer::singleShot(qMin(milliseconds, ClosingPause), &wait, &QEventLoop::quit);
  wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void TPlainConsole::StateChanged() {
  status_->setText(QString::fromStdString(console_.StatusText));
  const char* colour = console_.FState == TRunConsole::Running ? "red"
                       : console_.FState == TRunConsole::Loading ? "green" : "blue";
  status_->setStyleSheet(QString("color: %1").arg(colour));
}

void TPlainConsole::CloseConsole() {
  buildStopped_ = true;
  done(0);
}

void TPlainConsole::BuildFinished() {
  buildStopped_ = true;
  frame_.EnableBuildRun();
}

bool TPlainConsole::ReadOpenEditor(const std::string& path, std::vector<std::string>& lines) {
  int slot = frame_.FindOpenEditor(path);
  // Slot 0 means that no editor has the file open; lines is then left untouched.
  if (slot == 0) return false;
  lines = frame_.Editor(slot)->Lines();
  return true;
}

void TPlainConsole::ShowSourceLine(const std::string& path, const std::vector<std::string>& lines, int line,
                                   bool openNew) {
  (void)openNew;
  int slot = frame_.FindOpenEditor(path);
  if (slot == 0) {
    if ((slot = frame_.NewEditorWindow()) == 0) return;
    // Only a new window is filled from the given lines; an editor that is already open keeps its
    // own text.
    frame_.Editor(slot)->SetSource(path, lines);
  }
  frame_.ShowEditor(slot);
  frame_.Editor(slot)->SelectLine(line);
}

void TPlainConsole::keyReleaseEvent(QKeyEvent* event) {
  // F4 is passed on in any state, while F6 is handled only when the console is busy and otherwise
  // goes to QDialog.
  if (event->key() == Qt::Key_F4) console_.AbortKey();
  else if (event->key() == Qt::Key_F6 && Busy()) {
    // Nothing is freed while the machine runs: stop it, then close once it has returned.
    if (frame_.Ask().Confirm("Do you really want to exit ?")) {
      console_.RequestStop();
      closeAfterRun_ = true;
    }
  }
  else QDialog::keyReleaseEvent(event);
}

void TPlainConsole::closeEvent(QCloseEvent* event) {
  // The machine is still running below this handler: stop it and close once it has returned.
  if (Busy()) {
    console_.RequestStop();
    closeAfterRun_ = true;
    event->ignore();
    return;
  }
  // Escape arrives here too, because reject() calls close(), so the engine is stopped on that way
  // out as well.
  if (console_.engine()) console_.StopQoProlog();
  event->accept();
}

}  // namespace quorvel
