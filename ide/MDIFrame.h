#pragma once
#include <QMainWindow>
#include <QStringList>
#include <string>

#include "core/AskUser.h"
#include "core/EditorSlots.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;

namespace quorvel {

class TEditForm;
class TAboutBox;
class TProjectFolder;
class TRunBox;
class TProblemList;
struct BuildProblem;

// The local files named by a drag and drop, empty when there are none.
QStringList DroppedFiles(const QMimeData* data);

// The main window: the editors' area, menus and tool bar, the editor slot table and the project.
class TFrameForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFrameForm(TAskUser& ask, QWidget* parent = nullptr);
  ~TFrameForm() override;

  TAskUser& Ask() { return ask_; }
  TEditorSlots& Slots() { return slots_; }
  TEditForm* Editor(int slot) const;
  TProjectFolder* ProjectFolder() const { return projectFolder_; }
  TRunBox* Console() const { return console_; }
  TAboutBox* AboutBox() const { return aboutBox_; }
  QProgressBar* ProgressBar() const { return progress_; }
  QMdiArea* MdiArea() const { return mdi_; }
  TProblemList* Problems() const { return problems_; }

  // A new editor window in the lowest free slot; 0 (after telling the user) when all 64 are in use.
  int NewEditorWindow();
  int ActiveEditor() const { return slots_.ActiveEditor(); }
  int FindOpenEditor(const std::string& path) const { return slots_.FindOpenEditor(path); }
  void ShowEditor(int slot);
  void EditorClosed(int slot);
  void DisableBuildRun();
  void EnableBuildRun();
  bool BuildRunEnabled() const;
  // The progress bar's animation before a build: `steps` steps of `ms` milliseconds, then `more`.
  void AnimateProgress(int range, int steps, int ms, int more);
  // The run console builds the open project from the project manager's list.
  void BuildProject();
  void CloseEveryFindDialog();
  void CloseEveryReplaceDialog();
  void AddRecentFile(const QString& path);
  bool SyntaxColouring() const;
  void ShowCursorPosition(int line, int column);
  // The last build's problems below the editors, shown when there are any.
  void ShowProblems(const std::vector<BuildProblem>& problems);
  // Opens `file` in an editor at the problem's line and column.
  void OpenProblem(const BuildProblem& problem);

  // Start-up directory, project and the state shared with the editors.
  std::string StartupDirectory;
  std::string HelpFileName;
  std::string LastFindText;
  bool ProjectOpen = false;
  std::string ProjectPath;
  bool FindDialogOpen = false;
  bool ReplaceDialogOpen = false;
  QMdiSubWindow* LastActivated = nullptr;

 public slots:
  void FileNew();
  void FileOpen();
  bool OpenFile(const QString& path);
  // Files named on the command line or dropped: a project (.ntr) opens as Open Project does, any other
  // file in an editor (a missing one is created when it is saved).
  void OpenGiven(const QStringList& paths);
  void CloseAll();
  void OpenProject();
  bool OpenProjectFile(const QString& path);
  bool OpenRecentProject(const QString& path);
  void EditProject();
  void CloseProject();
  void Build();
  void Run();
  void CancelCompiling();
  void NextWindow();
  void Tile(Qt::Orientation orientation);
  void HelpContents();
  void About();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void UpdateMenus();
  void UpdateRecentMenus();
  void RunBuild();
  TEditForm* ActiveForm() const;
  QStringList Recent(const char* key) const;
  void AddRecent(const char* key, const QString& path);

  TAskUser& ask_;
  TEditorSlots slots_;
  QMdiArea* mdi_;
  TAboutBox* aboutBox_ = nullptr;
  TProjectFolder* projectFolder_ = nullptr;
  TRunBox* console_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cancelCompiling_ = nullptr;
  QLabel* position_ = nullptr;
  TProblemList* problems_ = nullptr;
  class QDockWidget* problemsDock_ = nullptr;
  bool buildStarted_ = false;
  bool destroying_ = false;

  QMenu *fileMenu_, *projectMenu_, *editMenu_, *searchMenu_, *runMenu_, *windowMenu_, *helpMenu_;
  QMenu *recentFilesMenu_, *recentProjectsMenu_;
  QAction *newAct_, *openAct_, *closeAct_, *saveAct_, *saveAsAct_, *printAct_, *printSetupAct_, *exitAct_;
  QAction *newProjectAct_, *openProjectAct_, *editProjectAct_, *closeProjectAct_;
  QAction *cutAct_, *copyAct_, *pasteAct_, *deleteAct_, *selectAllAct_, *colouringAct_;
  QAction *findAct_, *replaceAct_, *searchAgainAct_;
  QAction *buildAct_, *runAct_;
  QAction *tileHAct_, *tileVAct_, *cascadeAct_, *arrangeAct_, *closeAllAct_, *nextAct_;
  QAction *contentsAct_, *aboutAct_, *exitTopAct_;
  QList<QAction*> editorOnly_;
  QList<QAction*> buildRunButtons_;
};

}  // namespace quorvel
