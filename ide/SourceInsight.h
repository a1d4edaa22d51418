#pragma once
#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

#include "SourceAnalysis.h"

class QDialog;
class QLineEdit;
class QListWidget;
class QTextCursor;

namespace quorvel {

class TCompletionNames;
class TEditForm;
class TFrameForm;

// The source analysis in one editor: problems underlined after a pause in typing (errors red,
// warnings amber) with their messages as tool tips and in the build-problems list, tool tips on
// goals (a built-in's line from the manual, a predicate's clause heads), go to definition (F12,
// Ctrl+click), references (Shift+F12) and Go to Predicate (Ctrl+Shift+O).
class TSourceInsight : public QObject {
  Q_OBJECT
 public:
  TSourceInsight(TEditForm& form, TFrameForm& frame);
  static constexpr int PauseMs = 400;

  // Reads the editor's program now, as the end of a pause does.
  void Analyse();
  const SourceAnalysis& Analysis() const { return analysis_; }
  // The text of a tool tip at a 1-based line and byte column of the editor; empty when none.
  QString ToolTipAt(int line, int column) const;
  // At the caret.
  bool GoToDefinition();
  void ShowReferences();
  void GoToPredicate();
  QDialog* PredicateBox() const { return box_; }
  // The predicates of the editor's program (its project's files too), for completion.
  void AddNames(TCompletionNames& names);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The files read with the editor's: the open project's when it lists the file, then the other open ones.
  std::vector<SourceFile> Program() const;
  std::string FileName() const;
  void Mark();
  // The 1-based line and byte column of a cursor, and a cursor selecting a span of the editor.
  void PlaceOf(const QTextCursor& cursor, int& line, int& column) const;
  QTextCursor Select(const SourceSpan& span) const;
  void Fresh();
  bool Jump(const std::string& file, const SourceSpan& span);
  void FillPredicateList(const QString& filter);

  TEditForm& form_;
  QObject* viewport_ = nullptr;  // the editor's, whose events come here
  TFrameForm& frame_;
  QTimer pause_;
  SourceAnalysis analysis_;
  std::string analysed_;  // the file name the analysis read the editor's text as
  QDialog* box_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QListWidget* list_ = nullptr;
};

}  // namespace quorvel
