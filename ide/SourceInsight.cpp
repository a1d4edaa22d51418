/*
 * Gives one editor code knowledge: wavy underlines under problems, tooltips, jumps to definitions,
 * a references list and a predicate picker. Edits restart a timer, and when it runs out the
 * program's files are gathered and analysed together, the result is kept and this editor's
 * problems are marked. The commands and tooltips read that kept result, so they first bring it up
 * to date if an edit is pending or the file's name has changed. Places pass between the editor's
 * UTF-16 positions and the analysis's one-based lines and byte columns, with a conversion in each
 * direction.
 */
#include "SourceInsight.h"

#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolTip>
#include <QVBoxLayout>
#include <functional>
#include <set>

#include "BuiltinHelp.h"
#include "CodeEditor.h"
#include "MDIEdit.h"
#include "MDIFrame.h"
#include "ProblemList.h"
#include "core/Completion.h"
#include "core/ProjectFile.h"
#include "machine/Cell.h"

namespace quorvel {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Joins name and arity in the usual Prolog form, so append with 3 arguments gives "append/3".
std::string Indicator(const std::string& name, int arity) { return name + "/" + std::to_string(arity); }

// What the analysis knows of a goal or head: a built-in's manual line, a predicate's clause heads.
QString Describe(const SourceAnalysis& a, const SourceTarget& t) {
  const std::string& name = t.name;
  const int arity = t.arity;
  if (t.builtin || t.library) {
    const BuiltinHelp* help = t.builtin ? FindBuiltinHelp(name, arity) : FindLibraryHelp(name, arity);
    // A built-in or library predicate with no help entry gives an empty string, which the tooltip
    // code takes as nothing to say.
    return help ? Q(help->signature + (help->meaning.empty() ? "" : " \u2014 " + help->meaning)) : QString();
  }
  auto clauses = a.DefinitionsOf(name, arity);
  if (clauses.empty()) return Q(Indicator(name, arity) + ": no clause");
  // The heading carries the full clause count, but at most 12 heads follow. With 15 clauses the
  // text is the heading, 12 heads and "..."; with exactly 12 there are no dots.
  QString text = Q(Indicator(name, arity)) + (clauses.size() == 1 ? ", 1 clause" : QString(", %1 clauses").arg(clauses.size()));
  size_t shown = 0;
  for (const SourceDefinition* d : clauses)
    if (shown++ < 12) text += "\n" + Q(d->HeadText());
  if (clauses.size() > 12) text += "\n...";
  return text;
}

}  // namespace

// Each edit restarts the single-shot timer, so a burst of typing costs one analysis, made PauseMs
// after the last change. The viewport pointer is kept so that the event filter can recognise its
// events without asking the form for its editor.
TSourceInsight::TSourceInsight(TEditForm& form, TFrameForm& frame) : QObject(&form), form_(form), frame_(frame) {
  pause_.setSingleShot(true);
  pause_.setInterval(PauseMs);
  connect(&pause_, &QTimer::timeout, this, &TSourceInsight::Analyse);
  TCodeEditor* editor = form_.Editor();
  connect(editor->document(), &QTextDocument::contentsChanged, this, [this] { pause_.start(); });
  viewport_ = editor->viewport();
  viewport_->installEventFilter(this);
  auto key = [&](QKeySequence keys, std::function<void()> act) {
    auto* shortcut = new QShortcut(keys, editor);
    // The shortcut fires only while the editor widget itself has the focus, so several open
    // editors can each own the same keys.
    shortcut->setContext(Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, std::move(act));
  };
  key(QKeySequence(Qt::Key_F12), [this] { GoToDefinition(); });
  key(QKeySequence(Qt::SHIFT | Qt::Key_F12), [this] { ShowReferences(); });
  key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [this] { GoToPredicate(); });
}

std::string TSourceInsight::FileName() const { return form_.FilePath(); }

// Collects the texts to analyse: the open project's sources if this file is one of them, otherwise
// this file alone, and then the other open named editors. Files of a project that doesn't contain
// this one are not pulled in.
std::vector<SourceFile> TSourceInsight::Program() const {
  const std::string self = FileName();
  std::vector<std::string> paths{self};
  std::vector<std::string> entries;
  if (frame_.ProjectOpen && ReadProjectFile(frame_.ProjectPath, entries)) {
    std::vector<std::string> sources = ProjectSourcePaths(frame_.ProjectPath, entries);
    // Paths are compared as plain strings below, so the project's entries are made absolute before
    // looking for this file among them.
    for (std::string& s : sources) s = QFileInfo(Q(s)).absoluteFilePath().toStdString();
    if (std::find(sources.begin(), sources.end(), self) != sources.end()) paths = sources;
  }
  // the other open files, so that a goal finds its clauses in any of them
  for (int slot = 1; slot <= frame_.Slots().SlotCount(); ++slot)
    if (const TEditForm* open = frame_.Editor(slot); open && open->FilePath() != "Untitled" &&
                                                    std::find(paths.begin(), paths.end(), open->FilePath()) == paths.end())
      paths.push_back(open->FilePath());
  std::vector<SourceFile> files;
  for (const std::string& path : paths) {
    SourceFile f{path, {}};
    // An open editor's text wins over the copy on disk, so unsaved edits are analysed. This file
    // uses its own form directly and needs no lookup by path, which also covers a file still
    // called "Untitled".
    const TEditForm* open = path == self ? &form_ : nullptr;
    if (!open)
      if (int slot = frame_.FindOpenEditor(path)) open = frame_.Editor(slot);
    if (open) {
      f.text = open->Editor()->toPlainText().toStdString();
    } else {
      QFile file(Q(path));
      // A file that can't be read is left out, and the analysis goes on with the rest.
      if (!file.open(QIODevice::ReadOnly)) continue;
      f.text = file.readAll().toStdString();
    }
    files.push_back(std::move(f));
  }
  return files;
}

// Also called directly by Fresh, so it stops the timer first; otherwise a pending timeout would
// repeat the same work. Mark comes last because it reads both the new analysis and the file name
// stored with it.
void TSourceInsight::Analyse() {
  pause_.stop();
  analysis_ = AnalyseSources(Program());
  analysed_ = FileName();
  Mark();
}

// A running timer means the text has changed since the last analysis. A different name means the
// stored results are filed under a path that lookups no longer use, as after saving under another
// name.
void TSourceInsight::Fresh() {
  if (pause_.isActive() || analysed_ != FileName()) Analyse();
}

// Turns a cursor into a one-based line and a one-based UTF-8 byte column. With the caret just
// after a leading "é", the text to its left is 2 bytes long, so the column is 3.
void TSourceInsight::PlaceOf(const QTextCursor& cursor, int& line, int& column) const {
  line = cursor.blockNumber() + 1;
  column = cursor.block().text().left(cursor.positionInBlock()).toUtf8().size() + 1;
}

// The reverse of PlaceOf: each end's byte column is turned back into a UTF-16 offset within its
// line. A line past the end of the document maps to the document's last position, so the cursor
// stays valid.
QTextCursor TSourceInsight::Select(const SourceSpan& span) const {
  QTextDocument* document = form_.Editor()->document();
  auto position = [&](int line, int column) {
    QTextBlock block = document->findBlockByNumber(line - 1);
    if (!block.isValid()) return document->characterCount() - 1;
    return block.position() + ByteToUtf16(block.text().toStdString(), column - 1);
  };
  QTextCursor cursor(document);
  cursor.setPosition(position(span.line, span.column));
  cursor.setPosition(position(span.endLine, span.endColumn), QTextCursor::KeepAnchor);
  return cursor;
}

void TSourceInsight::Mark() {
  QList<QTextEdit::ExtraSelection> marks;
  std::vector<BuildProblem> listed;
  for (const SourceProblem& p : analysis_.problems) {
    // The problem list receives the problems of every analysed file, while the underlines below
    // are limited to this editor's file.
    listed.push_back({p.message, p.file, p.span.line, p.span.column});
    if (p.file != analysed_) continue;
    QTextEdit::ExtraSelection mark;
    mark.cursor = Select(p.span);
    mark.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    mark.format.setUnderlineColor(p.severity == Severity::Error ? QColor(220, 0, 0) : QColor(230, 150, 0));
    mark.format.setToolTip(Q(p.message));
    marks << mark;
  }
  form_.Editor()->SetHighlights("problems", marks);
  // the list follows the text being typed, not a file just opened
  if (form_.IsModified() && form_.IsActiveChild()) frame_.ShowProblems(listed);
}

// Puts the problems covering the place first and the description of the goal or head after them,
// one per line. It doesn't refresh the analysis, so the caller must do that before working out
// line and column.
QString TSourceInsight::ToolTipAt(int line, int column) const {
  QStringList parts;
  for (const SourceProblem& p : analysis_.problems)
    if (p.file == analysed_ && p.span.Contains(line, column)) parts << Q(p.message);
  if (auto t = analysis_.TargetAt(analysed_, line, column)) {
    QString about = Describe(analysis_, *t);
    if (!about.isEmpty()) parts << about;
  }
  return parts.join("\n");
}

// Offers predicate names from all analysed files, not just this one. Definitions are held per
// clause, so a predicate with three clauses is added three times. Of the help entries only the
// library ones are added here.
void TSourceInsight::AddNames(TCompletionNames& names) {
  Fresh();
  for (const SourceDefinition& d : analysis_.definitions) names.Add(d.name);
  for (const BuiltinHelp& h : AllBuiltinHelp())
    if (h.library) names.Add(h.name);
}

// Opens the file if it isn't this editor's own, and returns false without moving if that fails.
// When no slot is found for the path, the jump happens in this form.
bool TSourceInsight::Jump(const std::string& file, const SourceSpan& span) {
  if (file != FileName() && !frame_.OpenFile(Q(file))) return false;
  int slot = frame_.FindOpenEditor(file);
  TEditForm* target = slot ? frame_.Editor(slot) : &form_;
  target->GoTo(span.line, span.column);
  return true;
}

bool TSourceInsight::GoToDefinition() {
  Fresh();
  int line, column;
  PlaceOf(form_.Editor()->textCursor(), line, column);
  auto t = analysis_.TargetAt(analysed_, line, column);
  if (!t) return false;
  auto clauses = analysis_.DefinitionsOf(t->name, t->arity);
  // A built-in is reported as such even if the analysed files hold clauses for the same name and
  // arity.
  if (t->builtin || clauses.empty()) {
    frame_.statusBar()->showMessage(Q(t->Indicator() + (t->builtin ? " is a built-in" : " is defined nowhere")), 4000);
    return false;
  }
  // on a head, the next clause; from a goal, the first
  const SourceDefinition* to = clauses.front();
  // The modulo wraps round: with three clauses and the caret on the third head, (2 + 1) % 3 = 0
  // leads back to the first. A recursive call in a body is not on a head, so it goes to the first
  // clause.
  for (size_t i = 0; i < clauses.size(); ++i)
    if (clauses[i]->file == analysed_ && clauses[i]->head.Contains(line, column)) to = clauses[(i + 1) % clauses.size()];
  return Jump(to->file, to->head);
}

void TSourceInsight::ShowReferences() {
  Fresh();
  int line, column;
  PlaceOf(form_.Editor()->textCursor(), line, column);
  auto t = analysis_.TargetAt(analysed_, line, column);
  if (!t) return;
  std::vector<BuildProblem> rows;
  for (const SourceCall* c : analysis_.CallsOf(t->name, t->arity)) {
    // The caller is an index into the analysis's definitions; a negative one marks a call that
    // belongs to no clause.
    std::string caller = c->caller < 0 ? "a query or directive"
                                       : analysis_.definitions[c->caller].HeadText();
    rows.push_back({t->Indicator() + " in " + caller, c->file, c->span.line, c->span.column});
  }
  // The dock is looked up by object name in the main window, so editors share one references list
  // and a new search replaces its rows.
  auto* dock = frame_.findChild<QDockWidget*>("ReferencesDock");
  if (!dock) {
    dock = new QDockWidget("References", &frame_);
    dock->setObjectName("ReferencesDock");
    auto* list = new TProblemList(dock);
    list->setObjectName("References");
    list->Open = [this](const BuildProblem& p) { frame_.OpenProblem(p); };
    dock->setWidget(list);
    frame_.addDockWidget(Qt::BottomDockWidgetArea, dock);
  }
  static_cast<TProblemList*>(dock->widget())->Show(rows);
  dock->setWindowTitle(QString("References of %1 (%2)").arg(Q(t->Indicator())).arg(rows.size()));
  dock->show();
  // Showing is not enough when the dock is tabbed behind another one; raising brings its tab to
  // the front.
  dock->raise();
}

void TSourceInsight::GoToPredicate() {
  Fresh();
  if (!box_) {
    box_ = new QDialog(&form_);
    box_->setObjectName("GoToPredicate");
    box_->setWindowTitle("Go to Predicate");
    filter_ = new QLineEdit(box_);
    filter_->setObjectName("PredicateFilter");
    list_ = new QListWidget(box_);
    list_->setObjectName("PredicateList");
    auto* layout = new QVBoxLayout(box_);
    layout->addWidget(filter_);
    layout->addWidget(list_);
    box_->resize(360, 300);
    connect(filter_, &QLineEdit::textChanged, this, &TSourceInsight::FillPredicateList);
    auto go = [this] {
      QListWidgetItem* item = list_->currentItem();
      if (!item) return;
      box_->accept();
      // The row stores an index into the definitions, so it has meaning only for the analysis the
      // list was filled from.
      const SourceDefinition& d = analysis_.definitions.at(item->data(Qt::UserRole).toInt());
      Jump(d.file, d.head);
    };
    connect(filter_, &QLineEdit::returnPressed, this, go);
    connect(list_, &QListWidget::itemActivated, this, go);
    filter_->installEventFilter(this);
  }
  filter_->clear();
  // Clearing an already empty filter sends no textChanged, so the list is filled explicitly to
  // show the current analysis.
  FillPredicateList({});
  box_->open();
  filter_->setFocus();
}

// The file's predicates in the order they first appear, each at its first clause.
void TSourceInsight::FillPredicateList(const QString& filter) {
  list_->clear();
  std::set<std::string> seen;
  for (size_t i = 0; i < analysis_.definitions.size(); ++i) {
    const SourceDefinition& d = analysis_.definitions[i];
    // The key is recorded before the filter is applied, so a predicate is always represented by
    // its first clause in this file. Three clauses of app/3 give one row, with the first one's
    // line.
    if (d.file != analysed_ || !seen.insert(FoldName(d.name) + "/" + std::to_string(d.arity)).second) continue;
    const QString name = Q(Indicator(d.name, d.arity));
    if (!filter.isEmpty() && !name.contains(filter, Qt::CaseInsensitive)) continue;
    auto* item = new QListWidgetItem(QString("%1    line %2").arg(name).arg(d.head.line), list_);
    item->setData(Qt::UserRole, static_cast<int>(i));
  }
  // Selecting the first row lets Enter work at once. If nothing matches there is no current item,
  // and Enter does nothing.
  list_->setCurrentRow(0);
}

bool TSourceInsight::eventFilter(QObject* watched, QEvent* event) {
  if (watched == filter_ && event->type() == QEvent::KeyPress) {
    // the arrows move through the list while the filter keeps the keys
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
      int row = list_->currentRow() + (key->key() == Qt::Key_Down ? 1 : -1);
      if (row >= 0 && row < list_->count()) list_->setCurrentRow(row);
      // The key is consumed even at either end of the list, where the row stays as it is.
      return true;
    }
  }
  // the viewport's events also come while the form is being built or torn down: only the
  // events handled here, which come to a whole form, may reach the form
  const bool handled = event->type() == QEvent::ToolTip || event->type() == QEvent::MouseButtonRelease;
  if (watched != viewport_ || !handled) return QObject::eventFilter(watched, event);
  TCodeEditor* editor = form_.Editor();
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // The analysis is refreshed before the place is looked up, so the spans belong to the text now
    // under the mouse.
    Fresh();
    int line, column;
    PlaceOf(editor->cursorForPosition(help->pos()), line, column);
    QString text = ToolTipAt(line, column);
    if (text.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), text, editor->viewport());
    return true;
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier)) {
      // GoToDefinition starts from the caret, so the caret is first moved to the clicked place. It
      // stays there if no definition is found.
      editor->setTextCursor(editor->cursorForPosition(mouse->position().toPoint()));
      GoToDefinition();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quorvel
