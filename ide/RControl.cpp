// The run console window (form RunBox): display, predicate views, menus.
#include "RControl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <fstream>

#include "BuildDistributionUnit.h"
#include "MDIEdit.h"
#include "MDIFrame.h"
#include "ProblemList.h"
#include "WordCompleter.h"

namespace quorvel {

// Builds the widgets first and the menus after them. The console gets this window as its view
// while the widgets do not exist yet, so the member pointers may be used only once the body has
// created them. CreateMenus needs the menu bar already set on the layout.
TRunBox::TRunBox(TFrameForm& frame) : QDialog(&frame), frame_(frame), console_(frame.Ask(), *this) {
  setObjectName("RunBox");
  setWindowTitle(UiText(Ui::ConsoleCaption));
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

  status_ = new QLineEdit(" Ready");
  status_->setObjectName("StatusBar");
  status_->setToolTip("Status Bar");
  status_->setReadOnly(true);
  status_->setFocusPolicy(Qt::NoFocus);
  status_->setStyleSheet("background: white; color: blue");
  runTime_ = new QLabel;
  runTime_->setObjectName("RunTime");

  display_ = new QPlainTextEdit;
  display_->setObjectName("RunInterface");
  QFont courier("Courier New");
  courier.setPixelSize(13);
  display_->setFont(frame_.ConsoleFontChosen() ? frame_.ConsoleFont() : courier);
  display_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Keys for the display pass through eventFilter before the text widget sees them, which is how
  // input, history and completion are steered.
  display_->installEventFilter(this);
  completer_ = new TWordCompleter(display_);
  completer_->GatherNames = [this](TCompletionNames& names) { frame_.GatherNames(names); };

  tree_ = new QTreeWidget;
  tree_->setObjectName("TreeView1");
  tree_->setHeaderHidden(true);
  list_ = new QTableWidget(0, 3);
  list_->setObjectName("ListView1");
  list_->setHorizontalHeaderLabels({"Predicate/Arity", "Serial Order", "Fact or Rule"});
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->verticalHeader()->hide();
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->installEventFilter(this);
  // Asks for 100 pixels of rows by adding the header's height and both frame edges; KeepHeight100
  // makes up for whatever else takes space.
  list_->setMinimumHeight(100 + list_->horizontalHeader()->sizeHint().height() + 2 * list_->frameWidth());
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { JumpToRow(item); });
  // Both signals are needed: moving by keyboard changes the current item without a click, and
  // clicking the item that is already current does not change it.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { JumpToRow(item); });

  auto* top = new QHBoxLayout;
  auto button = [&](const QString& text, void (TRunBox::*act)(), const char* icon) {
    auto* b = new QToolButton;
    b->setText(text);
    b->setToolTip(text);
    b->setIcon(QIcon::fromTheme(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(b, &QToolButton::clicked, this, act);
    top->addWidget(b);
    return b;
  };
  auto* saveAs = button("Save As", &TRunBox::SaveAs, "document-save-as");
  auto* print = button("Print", &TRunBox::Print, "document-print");
  auto* erase = button("Erase Result Display", &TRunBox::EraseDisplay, "edit-clear");
  top->addWidget(status_, 1);
  top->addWidget(runTime_);
  auto* distribution = new QPushButton("Build Distribution");
  distribution->setObjectName("BuildDistribution");
  connect(distribution, &QPushButton::clicked, this, &TRunBox::BuildDistribution);
  top->addWidget(distribution);

  filter_ = new QLineEdit;
  filter_->setObjectName("PredicateFilter");
  filter_->setPlaceholderText("Filter by name");
  filter_->setClearButtonEnabled(true);
  connect(filter_, &QLineEdit::textChanged, this, &TRunBox::ApplyFilter);
  connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, filter_,
          [this] { filter_->setFocus(Qt::ShortcutFocusReason); });
  auto* predicates = new QWidget;
  auto* predicatesLayout = new QVBoxLayout(predicates);
  predicatesLayout->setContentsMargins(0, 0, 0, 0);
  predicatesLayout->addWidget(filter_);
  predicatesLayout->addWidget(tree_, 1);
  auto* centre = new QSplitter(Qt::Horizontal);
  centre->addWidget(predicates);
  centre->addWidget(display_);
  centre->setStretchFactor(1, 1);
  problems_ = new TProblemList;
  // The editors must be reachable before the place is opened, because the console is modal until
  // ShowEditors has changed that.
  problems_->Open = [this](const BuildProblem& p) {
    ShowEditors();
    frame_.OpenProblem(p);
  };
  problems_->hide();
  auto* bottom = new QSplitter(Qt::Horizontal);
  bottom->addWidget(list_);
  bottom->addWidget(problems_);
  bottom->setStretchFactor(0, 3);
  bottom->setStretchFactor(1, 2);
  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(centre);
  split->addWidget(bottom);
  split->setStretchFactor(0, 1);

  auto* layout = new QVBoxLayout(this);
  auto* menus = new QMenuBar;
  layout->setMenuBar(menus);
  layout->addLayout(top);
  layout->addWidget(split, 1);
  CreateMenus();
  // StateChanged disables these while a query runs; the distribution button is left out and stays
  // enabled.
  readyButtons_ = {saveAs, print, erase};
  distribution_ = new TBuildDistributionFile(frame_.Ask(), *this);
  resize(900, 640);
}

TRunBox::~TRunBox() {
  // Nothing is freed while the machine runs: the console stops it first.
  if (console_.engine()) console_.RequestStop();
  console_.ReleaseEngine();
}

void TRunBox::CreateMenus() {
  auto* bar = static_cast<QMenuBar*>(layout()->menuBar());
  // Actions added with readyOnly true, the default, are switched off by StateChanged while a query
  // runs. The two added with false, Show Editors and Build Distribution File, stay usable.
  auto add = [this](QMenu* menu, const QString& text, auto act, bool readyOnly = true) {
    QAction* a = menu->addAction(text, this, act);
    if (readyOnly) readyOnly_ << a;
    return a;
  };
  QMenu* file = bar->addMenu("&File");
  add(file, "&Save", [this] { Save(); });
  add(file, "Save &As...", [this] { SaveAs(); });
  add(file, "&Print...", [this] { Print(); });
  add(file, "P&rint Setup...", [this] { frame_.Ask().PrintSetup(); });
  reload_ = add(file, "&Reload", [this] { Reload(); });
  reload_->setShortcuts({QKeySequence("Ctrl+R"), QKeySequence(Qt::Key_F9)});
  reload_->setToolTip("Build the files again, as they are in their editors, keeping this display");
  QAction* editors = add(file, "Show &Editors", [this] { ShowEditors(); }, false);
  editors->setShortcut(QKeySequence("Ctrl+E"));
  file->addSeparator();
  add(file, "&Close", [this] { close(); });
  QMenu* settings = bar->addMenu("&Settings");
  add(settings, "Erase Result Display", [this] { EraseDisplay(); });
  add(settings, "&Refresh", [this] { Refresh(); });
  add(settings, "&Font...", [this] { frame_.ChooseConsoleFont(); });
  QMenu* debug = bar->addMenu("&Debug");
  traceAll_ = add(debug, "Trace &All", [this] { console_.TraceAllClauses(); });
  trace_ = add(debug, "&Trace", [this] { console_.TraceSucceeded(); });
  noTrace_ = add(debug, "&No Trace", [this] { console_.ResetDebug(); });
  noTrace_->setEnabled(false);
  add(bar->addMenu("Distribution"), "Build Distribution File", [this] { BuildDistribution(); }, false);
  QMenu* help = bar->addMenu("&Help");
  add(help, "&Contents", [this] { frame_.HelpContents(); });
  add(help, "&About", [this] { frame_.About(); });
  add(bar->addMenu("E&xit"), "E&xit", [this] { close(); });
}

// True while loading as well as while a query runs; in both states the engine is in use further
// down the call stack, so closing has to wait.
bool TRunBox::Busy() const {
  return console_.FState == TRunConsole::Loading || console_.FState == TRunConsole::Running;
}

// Shows the window and blocks until it is hidden. The loop is its own instead of QDialog's,
// because ShowEditors must be able to hide and show the window without ending the session.
// Modality is set each time, as an earlier session may have left the window non-modal. openLoop_
// points at a local object and is cleared once the loop returns.
void TRunBox::ExecConsole() {
  setWindowModality(Qt::ApplicationModal);
  show();
  display_->setFocus();
  QEventLoop loop;
  openLoop_ = &loop;
  loop.exec(QEventLoop::DialogExec);
  openLoop_ = nullptr;
}

void TRunBox::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A hide ends ExecConsole, except the short one ShowEditors makes while switching_ is set.
  if (!switching_ && openLoop_) openLoop_->quit();
}

// With the window already open this only brings it forward; a second session is not started.
// Otherwise the call returns after the console has been closed.
void TRunBox::Run() {
  if (isVisible()) return ShowAgain();
  console_.StartQoProlog();
  ExecConsole();
  ResetForNextStart();
}

// The build runs before the window is shown. CloseConsole and BuildFinished set buildStopped_ when
// called during the build, and then, or when there is no engine, the console is not opened. The
// flag must therefore be cleared before the build starts, not after it.
void TRunBox::BuildAndRun(const std::string& projectPath, const std::vector<std::string>& files) {
  if (isVisible()) return ShowAgain();
  buildStopped_ = false;
  console_.BuildAndRun(projectPath, files);
  if (!buildStopped_ && console_.engine()) {
    // Sixteen steps of 3 ms and sixteen of 2 ms, roughly 48 and 32 ms, before the window appears.
    frame_.AnimateProgress(30, 16, 3, 0);
    frame_.AnimateProgress(15, 16, 2, 0);
    ExecConsole();
  }
  frame_.ProgressBar()->setValue(0);
  ResetForNextStart();
}

// Builds one editor's text as a project whose only file is the editor's own path. buildSlot_ must
// be set before the build, because SourceSlot uses it to find the text in that editor. An open
// console is left alone, since a new slot would redirect the source lookups of the running
// session.
void TRunBox::BuildFile(int slot) {
  TEditForm* form = frame_.Editor(slot);
  if (!form || isVisible()) return;
  buildSlot_ = slot;
  const std::string path = form->FilePath();
  BuildAndRun(path, {path});
}

// Works only in the Ready state. The edits are handed over first so that the console's lines and
// the display agree when the console adds to them.
void TRunBox::Reload() {
  if (console_.FState != TRunConsole::Ready) return;
  TakeEdits();
  console_.Reload();
  display_->moveCursor(QTextCursor::End);
  display_->setFocus();
}

void TRunBox::ShowEditors() {
  if (!isVisible()) return;
  // Qt applies a changed modality only when a window is shown anew, hence the hide and show.
  // switching_ keeps hideEvent from taking this for the end of the session. On a later call the
  // window is already non-modal and is just moved back.
  if (isModal()) {
    switching_ = true;
    hide();
    setWindowModality(Qt::NonModal);
    show();
    switching_ = false;
  }
  // The build's animation is over: Cancel Compiling must not reach the open console.
  frame_.ProgressBar()->setValue(0);
  lower();
  frame_.raise();
  frame_.activateWindow();
}

// Brings the open console forward without touching its modality, so the editors stay usable after
// ShowEditors.
void TRunBox::ShowAgain() {
  if (!isVisible()) return;
  raise();
  activateWindow();
  display_->setFocus();
}

// The input history is kept for the next session; only the position in it returns to the end,
// which means that nothing is being recalled. Clearing the filter text also runs ApplyFilter
// through its signal.
void TRunBox::ResetForNextStart() {
  // What belongs to one session goes with it.
  filter_->clear();
  runTime_->clear();
  frame_.ProgressBar()->setValue(0);
  buildSlot_ = 0;
  draft_.clear();
  historyAt_ = static_cast<int>(history_.size());
}

// Enters a line from code. It goes straight to EnterPressed, so the InputComplete test made for a
// typed Enter does not apply here.
void TRunBox::Submit(const QString& line) {
  if (console_.FState != TRunConsole::Ready) return;
  display_->moveCursor(QTextCursor::End);
  display_->insertPlainText("\n" + line);
  EnterPressed();
}

QString TRunBox::DisplayText() const { return display_->toPlainText(); }

QString TRunBox::RunTime() const { return runTime_->text(); }

// ---- the display as a copy of the console's lines

void TRunBox::LinesAppended(int first, int count) {
  (void)first;  // always the widget's line count: edits were handed over before the console ran
  // The new text is read from console_.Display, which must already hold it. With lines_ at 3 and a
  // count of 2, entries 3 and 4 are added after a line break. An empty document already has one
  // empty block, so the first lines go in without a leading break.
  QTextCursor cursor(display_->document());
  cursor.movePosition(QTextCursor::End);
  QStringList lines;
  for (int i = lines_; i < lines_ + count; ++i) lines << QString::fromStdString(console_.Display[i].text);
  cursor.insertText((lines_ > 0 ? "\n" : "") + lines.join('\n'));
  lines_ += count;
  display_->verticalScrollBar()->setValue(display_->verticalScrollBar()->maximum());
}

// Selects each line's text up to, but not including, its line break, so the replacement leaves the
// numbering of the lines below unchanged.
void TRunBox::LinesChanged(int first, int count) {
  for (int i = first; i < first + count; ++i) {
    QTextCursor cursor(display_->document()->findBlockByNumber(i));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(QString::fromStdString(console_.Display[i].text));
  }
}

void TRunBox::LinesRemoved(int first, int count) {
  QTextDocument* doc = display_->document();
  QTextCursor cursor(doc);
  if (first > 0) {
    cursor.setPosition(doc->findBlockByNumber(first - 1).position());
    cursor.movePosition(QTextCursor::EndOfBlock);
  }
  QTextBlock last = doc->findBlockByNumber(first + count - 1);
  cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
  if (first == 0 && last.next().isValid()) cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  lines_ -= count;
}

// Copies the user's edits from the display to the console and sets lines_ to match. Call it before
// anything that reads console_.Display or lets the console change lines by index, or the two
// copies drift apart.
void TRunBox::TakeEdits() {
  std::vector<std::string> lines;
  // A QTextDocument has one block even when empty. That block counts as no line if lines_ is 0,
  // and as one empty line otherwise.
  if (!(lines_ == 0 && display_->document()->isEmpty())) {
    for (QTextBlock b = display_->document()->begin(); b.isValid(); b = b.next())
      lines.push_back(b.text().toStdString());
  }
  console_.TakeEditedLines(lines);
  lines_ = static_cast<int>(lines.size());
}

// ---- keys

void TRunBox::EnterPressed() {
  // The order matters: RememberInput reads the lines that TakeEdits has just handed over, and it
  // must do so before Enter runs the input and changes the display.
  TakeEdits();
  RememberInput();
  console_.Enter();
  display_->setFont(frame_.ConsoleFontChosen() ? frame_.ConsoleFont() : QFont("Courier New", 10));
  display_->moveCursor(QTextCursor::End);
  // A close or F6 during the run only left this flag, since the engine was in use then. Now that
  // Enter has returned, the window can really close.
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    close();
  }
}

// Returning true swallows a key, and falling through lets the text widget handle it. The tests run
// in order of priority: an open completion list, help, completion, history, protection of the
// transcript, and last Enter and printable characters.
bool TRunBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::Resize) KeepHeight100();
  if (watched == display_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool listed = completer_->ListShown();
    if (listed && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape ||
                   key->key() == Qt::Key_Tab)) {
      event->ignore();  // the list takes them
      return true;
    }
    if (key->key() == Qt::Key_F1) {
      frame_.HelpOn(NameAtCaret());
      return true;
    }
    const bool ready = console_.FState == TRunConsole::Ready;
    const bool control = key->modifiers() & Qt::ControlModifier;
    if (ready && ((key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) ||
                  (key->key() == Qt::Key_Space && control))) {
      // Completion works only in the input, not in the transcript. A Tab that completes nothing
      // goes on to the text widget, while Ctrl+Space is swallowed either way.
      if (display_->textCursor().position() >= InputStart() && completer_->Complete()) return true;
      if (control) return true;
    }
    if (ready && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::NoModifier &&
        HistoryKey(key->key()))
      return true;
    // May also move the caret to the end and return false, so that the key being handled lands in
    // the input.
    if (ready && KeepTranscript(key)) return true;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && console_.FState == TRunConsole::Ready) {
      // InputComplete judges the console's copy of the lines, so the edits must be there first. If
      // the input is not complete, the key falls through and the text widget starts another line.
      TakeEdits();
      if (console_.InputComplete()) {
        EnterPressed();
        return true;
      }
      TakeEdits();  // the console may have added the type-below marker
    } else if (!key->text().isEmpty() && key->text()[0].isPrint() && OnLastMarker()) {
      // Typing at the end of the marker line starts the line below it, where input belongs.
      display_->moveCursor(QTextCursor::End);
      display_->insertPlainText("\n");
    }
  }
  // Returning true stops the release here, so that keyReleaseEvent does not act on the same F4 or
  // F6 a second time.
  if (watched == display_ && event->type() == QEvent::KeyRelease &&
      KeyReleased(static_cast<QKeyEvent*>(event)->key()))
    return true;
  return QDialog::eventFilter(watched, event);
}

bool TRunBox::OnLastMarker() const {
  QTextCursor cursor = display_->textCursor();
  return console_.FState == TRunConsole::Ready && !display_->isReadOnly() && cursor.atEnd() &&
         cursor.blockNumber() == console_.FInputStart && cursor.blockNumber() == lines_ - 1;
}

// Returns whether the key was used. F4 is passed on in any state, F6 counts only while busy, and
// it is used up even when the user declines to exit.
bool TRunBox::KeyReleased(int key) {
  if (key == Qt::Key_F4) {
    console_.AbortKey();
    return true;
  }
  if (key == Qt::Key_F6 && Busy()) {
    // Nothing is freed while the machine runs: stop it, then close once it has returned.
    if (frame_.Ask().Confirm(UiText(Ui::ConfirmExit))) {
      console_.RequestStop();
      closeAfterRun_ = true;
    }
    return true;
  }
  return false;
}

void TRunBox::keyPressEvent(QKeyEvent* event) {
  // Escape dismisses things; it does not end a session.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---- the input line: history and the transcript above it

int TRunBox::InputStart() const {
  // Gives the first position that belongs to the input, the start of the line below the marker.
  // With the lines "ab" and "?-" the marker starts at 3 and nothing follows it, so the result is
  // its end, 3 + 3 - 1 = 5; once a line follows, it is 6. If the marker line does not exist, the
  // end of the document is used.
  QTextBlock marker = display_->document()->findBlockByNumber(console_.FInputStart);
  if (!marker.isValid()) return display_->document()->characterCount() - 1;
  QTextBlock next = marker.next();
  return next.isValid() ? next.position() : marker.position() + marker.length() - 1;
}

// Replaces everything below the marker and leaves the caret at the end. When there is no line
// below the marker yet, the text starts one, so the marker line itself is not changed.
void TRunBox::ReplaceInput(const QString& text) {
  QTextCursor cursor(display_->document());
  QTextBlock marker = display_->document()->findBlockByNumber(console_.FInputStart);
  cursor.movePosition(QTextCursor::End);
  if (marker.isValid() && marker.next().isValid()) {
    cursor.setPosition(InputStart(), QTextCursor::KeepAnchor);
    cursor.insertText(text);
  } else {
    cursor.insertText("\n" + text);
  }
  display_->setTextCursor(cursor);
}

QString TRunBox::NameAtCaret() const {
  return NameAt(display_->textCursor());
}

// Returns true when the key was used for the history. historyAt_ runs from 0 to count, where count
// stands for the unsent draft. With "a" and "b" stored it starts at 2: Up shows "b", Up again "a",
// a third Up changes nothing, then Down shows "b" and one more Down brings the draft back.
bool TRunBox::HistoryKey(int key) {
  QTextCursor cursor = display_->textCursor();
  const int first = console_.FInputStart + 1;
  if (cursor.position() < InputStart()) return false;  // moving about the transcript, as reading it
  // Uses <= because the caret is still on the marker line when no input line exists below it.
  const bool onFirst = cursor.blockNumber() <= first;
  const bool onLast = !cursor.block().next().isValid();
  const int count = static_cast<int>(history_.size());
  historyAt_ = std::clamp(historyAt_, 0, count);
  if (key == Qt::Key_Up) {
    if (!onFirst) return false;
    if (historyAt_ > 0) {
      // The draft is saved only on leaving the newest position; changes made to a recalled entry
      // are lost when moving on.
      if (historyAt_ == count) {
        QTextCursor input(display_->document());
        input.movePosition(QTextCursor::End);
        input.setPosition(InputStart(), QTextCursor::KeepAnchor);
        // Qt marks line breaks in selected text with a paragraph separator, which has to become
        // '\n' again for a draft of several lines.
        draft_ = display_->document()->findBlockByNumber(console_.FInputStart).next().isValid() ? input.selectedText().replace(QChar::ParagraphSeparator, '\n') : QString();
      }
      ReplaceInput(history_[--historyAt_]);
    }
    return true;  // never up into the transcript from the input line
  }
  // Within input of several lines Down moves the caret until it reaches the last one; with nothing
  // recalled it is left to the text widget.
  if (!onLast || historyAt_ >= count) return false;
  ++historyAt_;
  ReplaceInput(historyAt_ == count ? draft_ : history_[historyAt_]);
  return true;
}

void TRunBox::RememberInput() {
  QStringList lines;
  for (size_t i = console_.FInputStart + 1; i < console_.Display.size(); ++i)
    lines << QString::fromStdString(console_.Display[i].text);
  while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
  const QString input = lines.join('\n');
  // Blank input and a repeat of the last entry are not stored, so sending the same query twice in
  // a row takes one Up to pass, not two.
  if (!input.trimmed().isEmpty() && (history_.isEmpty() || history_.last() != input)) history_ << input;
  historyAt_ = static_cast<int>(history_.size());
  draft_.clear();
}

// Protects the text above the input; true means that the key must be swallowed. Keys that neither
// insert nor erase, such as copying and caret movement, pass through.
bool TRunBox::KeepTranscript(QKeyEvent* key) {
  QTextCursor cursor = display_->textCursor();
  const int start = InputStart();
  const int from = cursor.selectionStart();
  const bool erasing = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
  if (erasing) {
    // Backspace right at the start of the input would join it to the marker line. With the input
    // starting at 6, Backspace at 6 is swallowed, but Delete at 6 and erasing a selection from 6
    // to 8 are allowed.
    const bool joinsMarker = !cursor.hasSelection() && key->key() == Qt::Key_Backspace && from <= start;
    return from < start || joinsMarker;
  }
  const bool inserting = (!key->text().isEmpty() && key->text()[0].isPrint()) || key->matches(QKeySequence::Paste) ||
                         key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->matches(QKeySequence::Cut);
  if (!inserting || from >= start) return false;
  if (key->matches(QKeySequence::Cut)) return true;
  // Moving the caret also drops a selection that reaches into the transcript, so typing or pasting
  // adds to the input instead of overwriting old output.
  display_->moveCursor(QTextCursor::End);
  return false;
}

// Serves F4 and F6 when the release reaches the dialog from elsewhere than the display, which
// eventFilter covers.
void TRunBox::keyReleaseEvent(QKeyEvent* event) {
  if (!KeyReleased(event->key())) QDialog::keyReleaseEvent(event);
}

// ---- menus

void TRunBox::Save() {
  // While the name is still this one, the user is asked for a file. SaveAs then calls Save again
  // with the chosen name; TQtAskUser returns a full path, so the second call goes on to write.
  if (FResultFileName == "Result1.txt") {
    SaveAs();
    return;
  }
  TakeEdits();
  // Binary mode keeps the line ends as a plain "\n" on every platform.
  std::ofstream out(FResultFileName, std::ios::binary | std::ios::trunc);
  for (const auto& line : console_.Display) out << line.text << "\n";
  // Closing before the test writes out what is still buffered, so a failure at that point shows in
  // the stream's state too.
  out.close();
  // The display stays as it is either way; the user learns that nothing was written.
  if (!out) frame_.Ask().ShowError(UiText(Ui::CanNotSave, FResultFileName));
}

void TRunBox::SaveAs() {
  TAskUser::FileChoice choice;
  choice.title = "Save As";
  choice.filter = "*.txt|*.txt";
  choice.fileName = FResultFileName;
  choice.defaultSuffix = "txt";
  // Cancelling keeps the earlier name and writes nothing.
  if (!frame_.Ask().ChooseSaveFile(choice)) return;
  FResultFileName = choice.fileName;
  Save();
}

void TRunBox::Print() {
  TakeEdits();
  std::vector<std::string> lines;
  for (const auto& line : console_.Display) lines.push_back(line.text);
  frame_.Ask().PrintLines("Result.txt", lines);
}

void TRunBox::BuildDistribution() { distribution_->exec(); }

void TRunBox::EraseDisplay() {
  TakeEdits();
  console_.EraseDisplay();
}

void TRunBox::Refresh() {
  TakeEdits();
  console_.Refresh();
}

// ---- predicate views

void TRunBox::FillViews() {
  tree_->clear();
  for (const auto& node : console_.Views.Tree) {
    auto* letter = new QTreeWidgetItem(tree_, {QString::fromStdString(node.text)});
    for (const auto& child : node.children) new QTreeWidgetItem(letter, {QString::fromStdString(child)});
  }
  list_->setRowCount(static_cast<int>(console_.Views.Rows.size()));
  int r = 0;
  for (const auto& row : console_.Views.Rows) {
    list_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(row.predicate)));
    list_->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(row.serial)));
    list_->setItem(r, 2, new QTableWidgetItem(QString::fromStdString(row.text)));
    ++r;
  }
  // New rows and items start out visible, and visibleRows_ still describes the old rows, so the
  // filter has to be applied again after every fill.
  ApplyFilter();
}

// A top-level item is shown only if one of its children matches. Items opened for a filter stay
// open after it is cleared. visibleRows_ runs parallel to the list's rows, and JumpToRow relies on
// it as well, so it is renewed here together with the hidden rows.
void TRunBox::ApplyFilter() {
  const std::string filter = filter_->text().trimmed().toStdString();
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* letter = tree_->topLevelItem(i);
    bool any = false;
    for (int k = 0; k < letter->childCount(); ++k) {
      bool shown = PredicateViews::Matches(letter->child(k)->text(0).toStdString(), filter);
      letter->child(k)->setHidden(!shown);
      any = any || shown;
    }
    letter->setHidden(!any);
    if (!filter.empty()) letter->setExpanded(true);
  }
  visibleRows_ = console_.Views.VisibleRows(filter);
  for (int r = 0; r < list_->rowCount() && r < static_cast<int>(visibleRows_.size()); ++r)
    list_->setRowHidden(r, !visibleRows_[r]);
}

// The item is null when the tree no longer has a current one. The search is given visibleRows_ to
// take the filter into account, and a negative result leaves the list as it is.
void TRunBox::JumpToRow(QTreeWidgetItem* item) {
  if (!item) return;
  int row = console_.Views.FindRow(item->text(0).toStdString(), &visibleRows_);
  if (row < 0) return;
  list_->scrollToItem(list_->item(row, 0), QAbstractItemView::PositionAtTop);
  list_->selectRow(row);
}

// ---- console notifications

void TRunBox::PumpEvents() { QApplication::processEvents(); }

void TRunBox::Pause(int milliseconds) {
  // ClosingPause is an upper limit, and 0 turns pauses off. With a limit of 500, a request for
  // 2000 ms waits 500.
  if (milliseconds <= 0 || ClosingPause <= 0) return;
  QEventLoop wait;
  QTimer::singleShot(qMin(milliseconds, ClosingPause), &wait, &QEventLoop::quit);
  // The window keeps repainting during the wait, while keys and clicks are held back until it is
  // over.
  wait.exec(QEventLoop::ExcludeUserInputEvents);
}

// Brings the whole window in line with the console's present state instead of tracking single
// changes, so it can be called at any time and repeatedly.
void TRunBox::StateChanged() {
  QString status = QString::fromStdString(console_.StatusText);
  if (console_.FState == TRunConsole::Ready && !console_.AddedClause.empty())
    status += "   " + QString::fromStdString(console_.AddedClause);
  status_->setText(status);
  const bool running = console_.FState == TRunConsole::Running;
  const char* colour = running ? "red" : console_.FState == TRunConsole::Loading ? "green" : "blue";
  status_->setStyleSheet(QString("background: white; color: %1").arg(colour));
  // Paints at once, because a running query may keep the event loop from doing it in time.
  status_->repaint();
  // A negative value means there is no time to show, and the old text stays. Three decimals are
  // given, so 1.5 reads 1.500.
  if (console_.LastQuerySeconds >= 0)
    runTime_->setText(UiText(Ui::QueryTime, QString::number(console_.LastQuerySeconds, 'f', 3).toStdString()).c_str());
  for (auto* a : readyOnly_) a->setEnabled(!running);
  for (auto* b : readyButtons_) b->setEnabled(!running);
  // Stricter than the menus above: the display is read-only during loading too, so the user cannot
  // change lines while the console is adding them.
  display_->setReadOnly(console_.FState != TRunConsole::Ready);
  traceAll_->setEnabled(!running && console_.TraceAllEnabled());
  trace_->setEnabled(!running && console_.TraceAllEnabled());
  noTrace_->setEnabled(!running && console_.NoTraceEnabled());
  // Must come after the loop over readyOnly_, which contains this action too and would overwrite
  // the result.
  reload_->setEnabled(console_.CanReload());
}

// Hiding the window through done ends ExecConsole. If the build is still going on, the flag keeps
// BuildAndRun from opening the console afterwards.
void TRunBox::CloseConsole() {
  buildStopped_ = true;
  done(0);
}

// Prefers the editor that BuildFile started from, provided it still has the same path, and
// otherwise takes any open editor with that path. Returns 0 when there is none.
int TRunBox::SourceSlot(const std::string& path) const {
  TEditForm* built = buildSlot_ ? frame_.Editor(buildSlot_) : nullptr;
  return built && built->FilePath() == path ? buildSlot_ : frame_.FindOpenEditor(path);
}

// Both lists get the same problems: the one in this window and the one below the editors, which
// stays visible after the console closes.
void TRunBox::ProblemsChanged() {
  problems_->Show(console_.Problems);
  problems_->setVisible(!console_.Problems.empty());
  frame_.ShowProblems(console_.Problems);
}

void TRunBox::BuildFinished() {
  buildStopped_ = true;
  frame_.EnableBuildRun();
}

// Supplies an open editor's text as it is now, saved or not. False tells the console that no
// editor has the file.
bool TRunBox::ReadOpenEditor(const std::string& path, std::vector<std::string>& lines) {
  int slot = SourceSlot(path);
  if (slot == 0) return false;
  lines = frame_.Editor(slot)->Lines();
  return true;
}

void TRunBox::ShowSourceLine(const std::string& path, const std::vector<std::string>& lines, int line,
                             bool openNew) {
  (void)openNew;
  int slot = SourceSlot(path);
  if (slot == 0) {
    // NewEditorWindow has already told the user when no slot is free, so nothing more is said
    // here.
    if ((slot = frame_.NewEditorWindow()) == 0) return;
    frame_.Editor(slot)->SetSource(path, lines);
  }
  frame_.ShowEditor(slot);
  frame_.Editor(slot)->SelectLine(line);
}

// Raises the list's minimum height by what its rows lack of 100 pixels, for instance when a scroll
// bar appears. With a viewport of 84 and a list height of 140 the minimum becomes 156. It only
// grows, and the resize it causes ends the adjustment once 100 is reached.
void TRunBox::KeepHeight100() {
  const int short_ = 100 - list_->viewport()->height();
  if (short_ > 0) list_->setMinimumHeight(list_->height() + short_);
}

void TRunBox::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  display_->viewport()->update();
  // Outside Ready the console is in the middle of its own work on the lines, so the edits are not
  // handed over and it is not told of the new size.
  if (console_.FState != TRunConsole::Ready) return;
  TakeEdits();
  console_.Resized();
}

void TRunBox::closeEvent(QCloseEvent* event) {
  // The user's own close (the window's button) asks as F6 does while a query runs.
  if (Busy() && event->spontaneous() && !frame_.Ask().Confirm(UiText(Ui::ConfirmExit))) {
    event->ignore();
    return;
  }
  // The machine is still running below this handler: stop it and close once it has returned.
  if (Busy()) {
    // The close is refused for now, and EnterPressed repeats it after the query has returned. By
    // then Busy is false, so that second close goes through. Closing from the program's own code
    // is not spontaneous and skips the question above.
    console_.RequestStop();
    closeAfterRun_ = true;
    event->ignore();
    return;
  }
  // Reached only when nothing is running, so the engine can be shut down before the window goes.
  if (console_.engine()) console_.StopQoProlog();
  event->accept();
}

}  // namespace quorvel
