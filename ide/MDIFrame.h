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
class QFont;
class QPushButton;

namespace quorvel {

class TEditForm;
class TAboutBox;
class TProjectFolder;
class TRunBox;
class TProblemList;
class TManualWindow;
struct BuildProblem;
class TCompletionNames;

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
  // The fonts chosen in Settings; the windows' own fonts when none was chosen.
  QFont EditorFont() const;
  bool ConsoleFontChosen() const;
  QFont ConsoleFont() const;
  TManualWindow* Manual() const { return manual_; }
  // The manual at the built-in `name`'s entry (F1), at its contents when it has none.
  void HelpOn(const QString& name);
  // What completion offers: the console's program, the built-ins and the open editors' names.
  void GatherNames(TCompletionNames& names) const;
  QMenu* WindowMenu() const { return windowMenu_; }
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
  // Builds the active editor's text, saved or not, as a project of that one file (F9); with the console
  // open beside the editors, brings it back and reloads what it was built from.
  void BuildCurrentFile();
  void Run();
  void ChooseEditorFont();
  void ChooseConsoleFont();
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
  void UpdateWindowMenu();
  // Opens the manual in its window, above the window that is modal now; false (after telling the user) when it cannot.
  bool ShowManual();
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
  TManualWindow* manual_ = nullptr;
  bool buildStarted_ = false;
  bool destroying_ = false;

  QMenu *fileMenu_, *projectMenu_, *editMenu_, *searchMenu_, *runMenu_, *windowMenu_, *helpMenu_;
  QMenu *recentFilesMenu_, *recentProjectsMenu_;
  QAction *newAct_, *openAct_, *closeAct_, *saveAct_, *saveAsAct_, *printAct_, *printSetupAct_, *exitAct_;
  QAction *newProjectAct_, *openProjectAct_, *editProjectAct_, *closeProjectAct_;
  QAction *undoAct_, *redoAct_, *cutAct_, *copyAct_, *pasteAct_, *deleteAct_, *selectAllAct_, *colouringAct_;
  QAction *findAct_, *replaceAct_, *searchAgainAct_;
  QAction *buildAct_, *buildFileAct_, *runAct_;
  QAction *editorFontAct_, *consoleFontAct_;
  QMenu* settingsMenu_;
  QAction *tileHAct_, *tileVAct_, *cascadeAct_, *arrangeAct_, *closeAllAct_, *nextAct_;
  QAction *contentsAct_, *aboutAct_, *exitTopAct_;
  QList<QAction*> editorOnly_;
  QList<QAction*> buildRunButtons_;
};

}  // namespace quorvel
