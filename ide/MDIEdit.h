#pragma once
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "FindDialogs.h"
#include "core/EditorSlots.h"
#include "core/TextSearch.h"

class QMdiSubWindow;

namespace quorvel {

class TFrameForm;
class TCodeEditor;
class TPrologHighlighter;
class TWordCompleter;
class TSourceInsight;

// A source editor window: one Prolog file, its find and replace dialogs.
class TEditForm : public QWidget, public TEditorWindow {
  Q_OBJECT
 public:
  // Slot 0: the first window, which takes the slot reserved at start-up.
  explicit TEditForm(TFrameForm& frame, int slot = 0);
  ~TEditForm() override;

  std::string FilePath() const override { return filePath_; }
  bool IsActiveChild() const override;
  int Slot() const { return slot_; }
  QMdiSubWindow* SubWindow() const { return subWindow_; }
  TCodeEditor* Editor() const { return editor_; }
  TFindDialog* FindDialog() const { return findDialog_; }
  TFindDialog* ReplaceDialog() const { return replaceDialog_; }
  TTextSearch& Search() { return search_; }
  TSourceInsight* Insight() const { return insight_; }

  bool LoadFile(const std::string& path);
  // A file's name and text without reading it (the run console shows a source this way).
  void SetSource(const std::string& path, const std::vector<std::string>& lines);
  std::vector<std::string> Lines() const;
  bool IsModified() const;
  bool Save();
  bool SaveAs();
  void SelectLine(int line);
  // Cursor on the word at 1-based `line` and `column`; the whole line when the column is 0.
  void GoTo(int line, int column);
  void FocusEditor();
  void SetColouring(bool on);
  bool CanPaste() const;
  bool CanUndo() const;
  bool CanRedo() const;
  // The name under or before the caret, for F1 and completion; empty when there is none.
  QString NameAtCaret() const;
  bool HasSelection() const;
  void ReportPosition();
  void CloseFindDialog();
  void CloseReplaceDialog();
  // Activation: every search starts again at the top.
  void Activated();

 public slots:
  void CloseWindow();
  void SaveCommand() { Save(); }
  void SaveAsCommand() { SaveAs(); }
  void Print();
  void PrinterSetup();
  void Undo();
  void Redo();
  void Cut();
  void Copy();
  void Paste();
  void Delete();
  void SelectAll();
  void Find();
  void Replace();
  void SearchAgain();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetFilePath(const std::string& path);
  void FindStep(const QString& text);
  void ReplaceStep(TFindDialog::Action action);
  void ReplaceTick();
  void ReplaceSelection();
  void Select(const SearchHit& hit);
  SearchOptions Options(const TFindDialog* dialog) const;

  TFrameForm& frame_;
  int slot_;
  std::string filePath_ = "Untitled";
  QMdiSubWindow* subWindow_;
  TCodeEditor* editor_;
  TPrologHighlighter* highlighter_ = nullptr;
  TWordCompleter* completer_;
  TSourceInsight* insight_;
  TFindDialog* findDialog_;
  TFindDialog* replaceDialog_;
  TTextSearch search_;
  QTimer replaceTimer_;
};

}  // namespace quorvel
