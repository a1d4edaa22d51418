// The run console window (form RunBox): display, predicate views, menus.
#pragma once
#include <QDialog>

#include "core/RunConsole.h"

class QAction;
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
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void reject() override { close(); }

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
};

}  // namespace quorvel
