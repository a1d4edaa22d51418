#pragma once
#include <QObject>
#include <functional>

#include "core/Completion.h"

class QCompleter;
class QPlainTextEdit;
class QTextCursor;

namespace quorvel {

// The name under or before `cursor` (letters, digits and "_"), empty when there is none.
QString NameAt(const QTextCursor& cursor);

// Completes the name before the caret of a text: one candidate goes in at once, several are offered in a list.
class TWordCompleter : public QObject {
  Q_OBJECT
 public:
  explicit TWordCompleter(QPlainTextEdit* edit);

  // The names to complete from, gathered when completion starts.
  std::function<void(TCompletionNames&)> GatherNames;
  // False when no name ends at the caret or none completes it.
  bool Complete();
  bool ListShown() const;
  QCompleter* Completer() const { return completer_; }

 private:
  void Insert(const QString& name);

  QPlainTextEdit* edit_;
  QCompleter* completer_;
  int start_ = 0;  // where the name being completed begins, in the document
};

}  // namespace quorvel
