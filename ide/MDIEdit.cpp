#include "MDIEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QSaveFile>
#include <QTextBlock>
#include <QVBoxLayout>

#include "CodeEditor.h"
#include "SourceInsight.h"
#include "WordCompleter.h"
#include "MDIFrame.h"
#include "core/UiTexts.h"

namespace quorvel {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
constexpr const char* SaveFilter = "Prolog files (*.prl)|*.prl|Plain text files (*.txt)|*.txt|All files|*.*";
}  // namespace

TEditForm::TEditForm(TFrameForm& frame, int slot) : frame_(frame), slot_(slot) {
  setObjectName("EditForm");
  setAttribute(Qt::WA_DeleteOnClose);
  editor_ = new TCodeEditor(this);
  editor_->setObjectName("Editor");
  editor_->setFont(frame_.EditorFont());
  editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(editor_);
  SetColouring(frame_.SyntaxColouring());

  findDialog_ = new TFindDialog(false, this);
  replaceDialog_ = new TFindDialog(true, this);
  connect(findDialog_, &TFindDialog::Shown, this, [this] { frame_.FindDialogOpen = true; });
  connect(findDialog_, &TFindDialog::Closed, this, [this] { frame_.FindDialogOpen = false; });
  connect(replaceDialog_, &TFindDialog::Shown, this, [this] { frame_.ReplaceDialogOpen = true; });
  connect(replaceDialog_, &TFindDialog::Closed, this, [this] { frame_.ReplaceDialogOpen = false; });
  connect(findDialog_, &TFindDialog::Triggered, this, [this] { FindStep(findDialog_->FindText()); });
  connect(replaceDialog_, &TFindDialog::Triggered, this, [this](TFindDialog::Action action) {
    ReplaceStep(action);
    if (action != TFindDialog::FindNextAction && search_.ReplaceFound) replaceTimer_.start();
  });
  replaceTimer_.setInterval(10);
  replaceTimer_.setSingleShot(true);
  connect(&replaceTimer_, &QTimer::timeout, this, &TEditForm::ReplaceTick);
  connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, &TEditForm::ReportPosition);
  connect(editor_, &TCodeEditor::FilesDropped, &frame_, &TFrameForm::OpenGiven);
  completer_ = new TWordCompleter(editor_);
  completer_->GatherNames = [this](TCompletionNames& names) {
    frame_.GatherNames(names);
    insight_->AddNames(names);
  };
  editor_->CompleteWord = [this] { return completer_->Complete(); };
  editor_->CompletionShown = [this] { return completer_->ListShown(); };
  insight_ = new TSourceInsight(*this, frame_);
  editor_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(editor_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu popup(this);
    popup.addAction("Cu&t", this, &TEditForm::Cut)->setEnabled(HasSelection());
    popup.addAction("&Copy", this, &TEditForm::Copy)->setEnabled(HasSelection());
    popup.addAction("&Paste", this, &TEditForm::Paste)->setEnabled(CanPaste());
    popup.exec(editor_->mapToGlobal(at));
  });
  connect(editor_->document(), &QTextDocument::modificationChanged, this, &QWidget::setWindowModified);

  if (slot_ == 0) slot_ = frame_.Slots().ReservedWithoutWindow();
  if (slot_ != 0) frame_.Slots().Put(slot_, this);
  SetFilePath("Untitled");
  subWindow_ = frame_.MdiArea()->addSubWindow(this);
  subWindow_->resize(600, 400);
  connect(frame_.MdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
    // A message box taking and giving back the focus is no new activation.
    if (window && window != frame_.LastActivated && window == subWindow_) Activated();
    if (window) frame_.LastActivated = window;
  });
}

TEditForm::~TEditForm() {
  // closeEvent() sets slot_ to 0 after reporting, so the frame hears of the slot here only if the
  // form is destroyed without an accepted close.
  if (slot_ != 0) frame_.EditorClosed(slot_);
}

// currentSubWindow() still names the window while a window outside the MDI area is active, when
// activeSubWindow() would return null.
bool TEditForm::IsActiveChild() const { return frame_.MdiArea()->currentSubWindow() == subWindow_; }

void TEditForm::SetFilePath(const std::string& path) {
  filePath_ = path;
  // Qt shows the "[*]" mark as an asterisk while windowModified is set, which follows the
  // document's modified flag.
  setWindowTitle((path == "Untitled" ? QString("Untitled") : QFileInfo(Q(path)).fileName()) + "[*]");
}

bool TEditForm::LoadFile(const std::string& path) {
  QFile file(Q(path));
  if (!file.open(QIODevice::ReadOnly)) {
    frame_.Ask().ShowError(UiText(Ui::CanNotOpen, path) + ": " + file.errorString().toStdString());
    return false;
  }
  QString text = QString::fromUtf8(file.readAll());
  text.remove('\r');
  if (text.endsWith('\n')) text.chop(1);
  SetFilePath(path);
  editor_->setPlainText(text);
  editor_->moveCursor(QTextCursor::Start);
  editor_->document()->setModified(false);
  return true;
}

void TEditForm::SetSource(const std::string& path, const std::vector<std::string>& lines) {
  QStringList text;
  for (const auto& line : lines) text << Q(line);
  SetFilePath(path);
  editor_->setPlainText(text.join('\n'));
  editor_->document()->setModified(false);
}

std::vector<std::string> TEditForm::Lines() const {
  std::vector<std::string> lines;
  // Empty parts are kept, so the index of a line equals its block number, and an empty document
  // gives one empty line.
  for (const QString& line : editor_->toPlainText().split('\n')) lines.push_back(line.toStdString());
  return lines;
}

bool TEditForm::IsModified() const { return editor_->document()->isModified(); }

bool TEditForm::Save() {
  if (filePath_ == "Untitled") return SaveAs();
  QSaveFile file(Q(filePath_));
  QString text = editor_->toPlainText();
  if (!text.isEmpty()) text += '\n';
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
    frame_.Ask().ShowError(UiText(Ui::CanNotSave, filePath_) + ": " + file.errorString().toStdString());
    return false;
  }
  editor_->document()->setModified(false);
  frame_.AddRecentFile(Q(filePath_));
  return true;
}

bool TEditForm::SaveAs() {
  TAskUser::FileChoice choice;
  choice.title = "Save As";
  choice.filter = SaveFilter;
  choice.defaultSuffix = "prl";
  choice.fileName = filePath_ == "Untitled" ? "Untitled.prl" : filePath_;
  if (!frame_.Ask().ChooseSaveFile(choice) || choice.fileName.empty()) return false;
  std::string chosen = QFileInfo(Q(choice.fileName)).absoluteFilePath().toStdString();
  int other = frame_.FindOpenEditor(chosen);
  if (other != 0 && other != slot_) {
    if (!frame_.Ask().Confirm(UiText(Ui::AlreadyOpen, chosen))) return false;
    TEditForm* form = frame_.Editor(other);
    if (!form->SubWindow()->close()) return false;
  }
  SetFilePath(chosen);
  return Save();
}

void TEditForm::CloseWindow() { subWindow_->close(); }

void TEditForm::closeEvent(QCloseEvent* event) {
  if (IsModified()) {
    switch (frame_.Ask().AskYesNoCancel(UiText(Ui::SaveChanges, filePath_))) {
      case TAskUser::Cancel:
        event->ignore();
        return;
      case TAskUser::Yes:
        if (!Save()) {
          event->ignore();
          return;
        }
        break;
      case TAskUser::No: break;
    }
  }
  replaceTimer_.stop();
  if (findDialog_->isVisible()) {
    findDialog_->close();
    frame_.Ask().ShowInformation(UiText(Ui::CloseFindDialogNextTime));
  }
  if (replaceDialog_->isVisible()) {
    replaceDialog_->close();
    frame_.Ask().ShowInformation(UiText(Ui::CloseReplaceDialogNextTime));
  }
  if (frame_.LastActivated == subWindow_) frame_.LastActivated = nullptr;
  if (slot_ != 0) frame_.EditorClosed(slot_);
  slot_ = 0;
  event->accept();
}

void TEditForm::Print() { frame_.Ask().PrintLines(filePath_, Lines()); }

void TEditForm::PrinterSetup() { frame_.Ask().PrintSetup(); }

void TEditForm::Undo() { editor_->undo(); }
void TEditForm::Redo() { editor_->redo(); }
bool TEditForm::CanUndo() const { return editor_->document()->isUndoAvailable(); }
bool TEditForm::CanRedo() const { return editor_->document()->isRedoAvailable(); }
void TEditForm::Cut() { editor_->cut(); }
void TEditForm::Copy() { editor_->copy(); }
void TEditForm::Paste() { editor_->paste(); }
void TEditForm::Delete() { editor_->textCursor().removeSelectedText(); }
void TEditForm::SelectAll() { editor_->selectAll(); }

bool TEditForm::CanPaste() const {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data && data->hasText();
}

QString TEditForm::NameAtCaret() const {
  return NameAt(editor_->textCursor());
}

bool TEditForm::HasSelection() const { return editor_->textCursor().hasSelection(); }

void TEditForm::SetColouring(bool on) {
  // Asking for the current state again changes nothing, so a document never gets two highlighters
  // from here; deleting the highlighter also removes its colours.
  if (on && !highlighter_) highlighter_ = new TPrologHighlighter(editor_->document());
  if (!on && highlighter_) {
    delete highlighter_;
    highlighter_ = nullptr;
  }
}

void TEditForm::ReportPosition() {
  // The frame's position display is shared, so an editor in the background must not write to it.
  // Qt counts lines and columns from 0, the display from 1.
  if (!IsActiveChild()) return;
  QTextCursor cursor = editor_->textCursor();
  frame_.ShowCursorPosition(cursor.blockNumber() + 1, cursor.positionInBlock() + 1);
}

void TEditForm::FocusEditor() { editor_->setFocus(); }

void TEditForm::Activated() {
  // The find text comes from the frame, so a search begun in one editor can be continued in
  // another with F3.
  search_.Restart();
  findDialog_->SetFindText(Q(frame_.LastFindText));
}

void TEditForm::CloseFindDialog() { findDialog_->close(); }
void TEditForm::CloseReplaceDialog() { replaceDialog_->close(); }

bool TEditForm::eventFilter(QObject* watched, QEvent* event) {
  // F1 on a name is the editor's own key, ahead of the main window's Help > Contents.
  if (watched == editor_ && event->type() == QEvent::ShortcutOverride &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    event->accept();
    return true;
  }
  if (watched == editor_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    frame_.HelpOn(NameAtCaret());
    return true;
  }
  if (watched == editor_ && event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    bool control = key->modifiers() & Qt::ControlModifier;
    if (key->key() == Qt::Key_F3) SearchAgain();
    if (control && key->key() == Qt::Key_F) Find();
    // Control with F3 searches again and then opens the replace dialog.
    if (control && (key->key() == Qt::Key_R || key->key() == Qt::Key_F3)) Replace();
  }
  return QWidget::eventFilter(watched, event);
}

// ---- find

SearchOptions TEditForm::Options(const TFindDialog* dialog) const {
  return SearchOptions{dialog->MatchCase(), dialog->WholeWord()};
}

void TEditForm::Select(const SearchHit& hit) {
  QTextBlock block = editor_->document()->findBlockByNumber(hit.line);
  std::string line = block.text().toStdString();
  // A hit counts bytes of UTF-8 while Qt counts UTF-16 units, so the text before the hit and the
  // hit itself are converted and measured: in "é = X" the X is at byte 5 but at position 4.
  int start = static_cast<int>(QString::fromStdString(line.substr(0, hit.column)).size());
  int length = static_cast<int>(QString::fromStdString(line.substr(hit.column, hit.length)).size());
  QTextCursor cursor(editor_->document());
  cursor.setPosition(block.position() + start);
  cursor.setPosition(block.position() + start + length, QTextCursor::KeepAnchor);
  editor_->setFocus();
  editor_->setTextCursor(cursor);
}

void TEditForm::SelectLine(int line) {
  QTextBlock block = editor_->document()->findBlockByNumber(line);
  // Line numbers here start at 0; one outside the document selects the last line instead.
  if (!block.isValid()) block = editor_->document()->lastBlock();
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  editor_->setTextCursor(cursor);
  editor_->setFocus();
}

void TEditForm::GoTo(int line, int column) {
  QTextBlock block = editor_->document()->findBlockByNumber(line - 1);
  if (column <= 0 || !block.isValid()) return SelectLine(line - 1);
  QTextCursor cursor(block);
  // Line and column start at 1 here. The block length includes the line separator, so for "abc"
  // column 9 is limited to min(8, 3) = 3, the end of the text.
  cursor.setPosition(block.position() + qMin(column - 1, block.length() - 1));
  cursor.select(QTextCursor::WordUnderCursor);
  editor_->setTextCursor(cursor);
  editor_->setFocus();
}

void TEditForm::Find() {
  search_.FindLine = search_.FindColumn = 0;
  search_.FirstFind = true;
  if (frame_.FindDialogOpen) {
    frame_.CloseEveryFindDialog();
    frame_.Ask().ShowInformation(UiText(Ui::FindDialogIsOpen));
  }
  findDialog_->show();
  findDialog_->raise();
}

void TEditForm::SearchAgain() { FindStep(findDialog_->FindText()); }

void TEditForm::FindStep(const QString& text) {
  if (search_.FirstFind) {
    search_.FirstFind = false;
    frame_.LastFindText = text.toStdString();
  }
  auto hit = search_.SearchDown(Lines(), text.toStdString(), Options(findDialog_));
  findDialog_->close();
  if (hit) Select(*hit);
  else frame_.Ask().ShowInformation(UiText(Ui::NotFound, text.toStdString()));
}

void TEditForm::Replace() {
  search_.ReplaceLine = search_.ReplaceColumn = 0;
  search_.FirstReplace = true;
  search_.ReplaceMode = TTextSearch::ReplaceNone;
  if (frame_.ReplaceDialogOpen) {
    frame_.CloseEveryReplaceDialog();
    frame_.Ask().ShowInformation(UiText(Ui::ReplaceDialogIsOpen));
  }
  replaceDialog_->show();
  replaceDialog_->raise();
}

void TEditForm::ReplaceStep(TFindDialog::Action action) {
  const std::string text = replaceDialog_->FindText().toStdString();
  auto hit = search_.ReplaceSearch(Lines(), text, Options(replaceDialog_));
  if (!hit) {
    frame_.Ask().ShowInformation(UiText(Ui::NotFound, text));
    replaceDialog_->close();
    return;
  }
  Select(*hit);
  if (!search_.FirstReplace) {
    search_.ReplaceFound = true;
    return;
  }
  search_.FirstReplace = false;
  replaceDialog_->close();
  if (action == TFindDialog::FindNextAction) {
    search_.ReplaceMode = TTextSearch::ReplaceConfirmOne;
    replaceTimer_.start();
  } else {
    search_.ReplaceMode = action == TFindDialog::ReplaceAction ? TTextSearch::ReplaceConfirmEach : TTextSearch::ReplaceAll;
    search_.ReplaceFound = true;
  }
}

void TEditForm::ReplaceSelection() {
  QString replacement = replaceDialog_->ReplaceText();
  // Relies on Select() having marked the hit: inserting over a selection replaces it.
  editor_->textCursor().insertText(replacement);
  search_.Replaced(replaceDialog_->FindText().toStdString(), replacement.toStdString());
}

// Each replacement on its own tick, so the window stays responsive.
void TEditForm::ReplaceTick() {
  replaceTimer_.stop();
  auto next = [this] {
    ReplaceStep(TFindDialog::FindNextAction);
    if (search_.ReplaceFound) replaceTimer_.start();
  };
  switch (search_.ReplaceMode) {
    case TTextSearch::ReplaceConfirmOne:
      if (frame_.Ask().Confirm(UiText(Ui::ReplaceThisOne))) ReplaceSelection();
      break;
    case TTextSearch::ReplaceConfirmEach:
      switch (frame_.Ask().AskYesNoCancel(UiText(Ui::ReplaceThisOne))) {
        case TAskUser::Yes:
          ReplaceSelection();
          next();
          break;
        case TAskUser::No: next(); break;
        case TAskUser::Cancel: break;
      }
      break;
    case TTextSearch::ReplaceAll:
      ReplaceSelection();
      next();
      break;
    default: break;
  }
}

}  // namespace quorvel
