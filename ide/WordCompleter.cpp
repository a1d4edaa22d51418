/*
 * Completes the name before the caret of a plain text edit. Complete gathers candidates through
 * the GatherNames callback, inserts a lone one at once and otherwise opens a popup, whose
 * activated signal leads to the same Insert. Both ways depend on start_, set by Complete
 * beforehand, which tells Insert how far back the typed prefix reaches.
 */
#include "WordCompleter.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>

namespace quorvel {

QString NameAt(const QTextCursor& cursor) {
  const QString line = cursor.block().text();
  // Grows both ways, so a cursor inside a name or right behind it gives the whole name: position 3
  // in "foo(bar" gives "foo".
  int start = cursor.positionInBlock(), end = start;
  auto nameChar = [&](int i) { return i >= 0 && i < line.size() && (line[i].isLetterOrNumber() || line[i] == '_'); };
  while (nameChar(start - 1)) --start;
  while (nameChar(end)) ++end;
  return line.mid(start, end - start);
}

TWordCompleter::TWordCompleter(QPlainTextEdit* edit) : QObject(edit), edit_(edit), completer_(new QCompleter(this)) {
  completer_->setWidget(edit);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  completer_->setModel(new QStringListModel(completer_));
  connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, &TWordCompleter::Insert);
}

bool TWordCompleter::ListShown() const { return completer_->popup()->isVisible(); }

bool TWordCompleter::Complete() {
  QTextCursor cursor = edit_->textCursor();
  const std::string line = cursor.block().text().left(cursor.positionInBlock()).toStdString();
  const int from = NameStart(line, static_cast<int>(line.size()));
  if (from == static_cast<int>(line.size())) return false;
  const std::string prefix = line.substr(from);
  TCompletionNames names;
  if (GatherNames) GatherNames(names);
  const std::vector<std::string> found = names.Candidates(prefix);
  if (found.empty()) return false;
  // `from` counts UTF-8 bytes but document positions count QChars, so the text before the name is
  // converted back to measure it.
  start_ = cursor.block().position() + QString::fromStdString(line.substr(0, from)).size();
  if (found.size() == 1) {
    Insert(QString::fromStdString(found.front()));
    return true;
  }
  QStringList list;
  for (const auto& name : found) list << QString::fromStdString(name);
  static_cast<QStringListModel*>(completer_->model())->setStringList(list);
  completer_->setCompletionPrefix(QString::fromStdString(prefix));
  QRect at = edit_->cursorRect();
  at.setWidth(completer_->popup()->sizeHintForColumn(0) + completer_->popup()->verticalScrollBar()->sizeHint().width());
  completer_->complete(at);
  completer_->popup()->setCurrentIndex(completer_->completionModel()->index(0, 0));
  return true;
}

void TWordCompleter::Insert(const QString& name) {
  QTextCursor cursor = edit_->textCursor();
  // Selects from the caret back to start_, so the candidate replaces the typed prefix and brings
  // its own letter case.
  cursor.setPosition(start_, QTextCursor::KeepAnchor);
  cursor.insertText(name);
  edit_->setTextCursor(cursor);
  completer_->popup()->hide();
}

}  // namespace quorvel
