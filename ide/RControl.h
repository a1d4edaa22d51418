// The run console window (form RunBox): display, predicate views, menus.
#pragma once
#include <QDialog>

#include "core/RunConsole.h"

class QAction;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QTableWidget;

namespace quorvel {

class TFrameForm;
class TBuildDistributionFile;
class TProblemList;
class TWordCompleter;

// The run console window: a view of TRunConsole. The display is also where the user
// types, below the last marker line; the window applies the console's line changes
// to its copy and hands the edited lines back when Enter is pressed.
class TRunBox : public QDialog, public ConsoleView {
  Q_OBJECT
 public:
  explicit TRunBox(TFrameForm& frame);
  ~TRunBox() override;

  TRunConsole& Model() { return console_; }
  QPlainTextEdit* Display() const { return display_; }
  QString RunTime() const;
  QTreeWidget* Tree() const { return tree_; }
  QTableWidget* List() const { return list_; }
  QLineEdit* Filter() const { return filter_; }
  TBuildDistributionFile* DistributionDialog() const { return distribution_; }
  TProblemList* Problems() const { return problems_; }
  int ClosingPause = 2000;  // milliseconds of the pause after the closing banner
  std::string FResultFileName = "Result1.txt";

  void Run();
  void BuildAndRun(const std::string& projectPath, const std::vector<std::string>& files);
  // Build Current File: the editor in `slot`, saved or not, as a project of that one file.
  void BuildFile(int slot);
  // The last build's files again, below the display (File > Reload).
  void Reload();
  // Lets the user work in the editors while the console stays open: it stops being modal and the
  // main window comes to the front.
  void ShowEditors();
  // The console in front again, ready for typing.
  void ShowAgain();
  const QStringList& History() const { return history_; }
  QAction* ReloadAction() const { return reload_; }
  // Types a line at the end of the display and presses Enter, as the user would.
  void Submit(const QString& line);
  QString DisplayText() const;
  bool Busy() const;  // the machine is loading or running

  void Save();
  void SaveAs();
  void Print();
  void EraseDisplay();
  void Refresh();
  void BuildDistribution();  // the distribution-file dialog, modally

  void LinesAppended(int first, int count) override;
  void LinesChanged(int first, int count) override;
  void LinesRemoved(int first, int count) override;
  void PumpEvents() override;
  void Pause(int milliseconds) override;
  void StateChanged() override;
  void ViewsChanged() override { FillViews(); }
  void CloseConsole() override;
  void BuildFinished() override;
  void ProblemsChanged() override;
  bool ReadOpenEditor(const std::string& path, std::vector<std::string>& lines) override;
  void ShowSourceLine(const std::string& path, const std::vector<std::string>& lines, int line, bool openNew) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void reject() override { close(); }
  void hideEvent(QHideEvent* event) override;

 private:
  void CreateMenus();
  bool KeyReleased(int key);
  bool OnLastMarker() const;
  void EnterPressed();
  // Hands the display as the user edited it to the console.
  void TakeEdits();
  void FillViews();
  void JumpToRow(QTreeWidgetItem* item);
  void ApplyFilter();
  void KeepHeight100();
  // Where typing goes: the start of the line below the input marker (the document's end while there is none).
  int InputStart() const;
  void ReplaceInput(const QString& text);
  // Up and Down on the input's first and last line go through the earlier inputs.
  bool HistoryKey(int key);
  void RememberInput();
  // A key that would change the transcript above the input: text keys move to the input first, others are dropped.
  bool KeepTranscript(QKeyEvent* key);
  void ResetForNextStart();
  QString NameAtCaret() const;

  TFrameForm& frame_;
  TRunConsole console_;
  QLineEdit* status_;
  QLabel* runTime_;
  QPlainTextEdit* display_;
  QTreeWidget* tree_;
  QLineEdit* filter_;
  std::vector<bool> visibleRows_;
  QTableWidget* list_;
  TBuildDistributionFile* distribution_;
  TProblemList* problems_;
  QList<QAction*> readyOnly_;  // disabled while a query runs
  QList<QWidget*> readyButtons_;
  QAction* traceAll_ = nullptr;
  QAction* trace_ = nullptr;
  QAction* noTrace_ = nullptr;
  int lines_ = 0;  // display lines the widget holds from the console
  bool buildStopped_ = false;
  bool closeAfterRun_ = false;
  QStringList history_;
  int historyAt_ = 0;
  int buildSlot_ = 0;  // the editor a Build Current File reads, 0 for a project build
  TWordCompleter* completer_ = nullptr;
  QAction* reload_ = nullptr;
  QString draft_;  // the input being typed when Up went to the earlier ones
  QEventLoop* openLoop_ = nullptr;  // runs while the console is open, modal or not
  bool switching_ = false;   // hidden only to change its modality
  // Shows the console modally and returns when it closes.
  void ExecConsole();
  int SourceSlot(const std::string& path) const;
};

}  // namespace quorvel
