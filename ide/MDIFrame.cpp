/*
 * Runs the main window of a Prolog editor: it holds the menus, tool bar and MDI area, opens and
 * closes editor windows, and hands builds to a run console. Commands reach an editor through a
 * table of slots numbered from 1, with 0 meaning none; ActiveForm looks up the current one when a
 * command fires. UpdateMenus follows window activation and closing, and switches the editor
 * commands on or off. OpenProjectFile sets the project state (ProjectOpen, ProjectPath) that Build
 * reads. Recent lists, fonts and the colouring choice are kept in QSettings.
 */
#include "MDIFrame.h"

#include <clocale>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QMimeData>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "CodeEditor.h"
#include "HelpWindow.h"
#include "MDIEdit.h"
#include "ProblemList.h"
#include "RControl.h"
#include "about.h"
#include "core/Completion.h"
#include "core/ProjectFile.h"
#include "core/UiTexts.h"
#include "qofolder.h"

namespace quorvel {

namespace {
// Applies to the file list and the project list separately, so each may hold eight entries.
constexpr int RecentCount = 8;
// These strings are the names under which QSettings stores the lists; changing one makes the
// user's existing list disappear from the menu.
constexpr const char* RecentFilesKey = "recentFiles";
constexpr const char* RecentProjectsKey = "recentProjects";
constexpr const char* OpenFilter = "Quorvel files (*.prl)|*.prl|Plain text files (*.txt)|*.txt|All files|*.*";

// The error_code overload reports a failed lookup as false instead of throwing. A directory also
// gives false, so callers may treat true as "an ordinary file is there".
bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}
}  // namespace

// Keeps the local files of a drag and leaves out web links and other remote addresses. Null data
// gives an empty list. dragEnterEvent and dropEvent both use it, so they agree on what counts as a
// usable drop.
QStringList DroppedFiles(const QMimeData* data) {
  QStringList files;
  if (data)
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

// The order of the steps matters. Showing the first editor can activate it and so call
// UpdateMenus, which touches the actions, the menus and position_; all of these are therefore
// created before that editor. CreateMenus and CreateToolBar in turn need the actions from
// CreateActions.
TFrameForm::TFrameForm(TAskUser& ask, QWidget* parent) : QMainWindow(parent), ask_(ask), mdi_(new QMdiArea) {
  // QApplication takes the C locale from the environment; Prolog numbers are read and
  // written with a decimal point whatever it says (a comma locale would turn 2.5 into 2).
  std::setlocale(LC_NUMERIC, "C");
  setObjectName("FrameForm");
  setWindowTitle(UiText(Ui::FrameCaption));
  QApplication::setWindowIcon(QIcon(":/icons/lorvane.png"));
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  connect(mdi_, &QMdiArea::subWindowActivated, this, &TFrameForm::UpdateMenus);

  StartupDirectory = QDir::currentPath().toStdString();
  HelpFileName = FindManual(QApplication::applicationDirPath()).toStdString();
  // Must come before the first TEditForm below, which is built with slot 0 and takes the slot
  // reserved here.
  slots_.ReserveFirst();

  CreateActions();
  CreateMenus();
  CreateToolBar();
  position_ = new QLabel;
  statusBar()->addPermanentWidget(position_);
  problems_ = new TProblemList;
  // A problem picked in the list comes back to the frame through this callback, which opens the
  // file and places the cursor.
  problems_->Open = [this](const BuildProblem& p) { OpenProblem(p); };
  problemsDock_ = new QDockWidget("Build Problems", this);
  problemsDock_->setObjectName("BuildProblems");
  problemsDock_->setWidget(problems_);
  addDockWidget(Qt::BottomDockWidgetArea, problemsDock_);
  // Hidden until ShowProblems receives a list that is not empty.
  problemsDock_->hide();

  aboutBox_ = new TAboutBox(this);
  projectFolder_ = new TProjectFolder(*this);
  auto* first = new TEditForm(*this);
  first->show();
  console_ = new TRunBox(*this);
  UpdateMenus();
  UpdateRecentMenus();
  setAcceptDrops(true);
  // Filtering on the application lets eventFilter see Ctrl+Tab before the focused widget does. The
  // destructor takes the filter off again.
  qApp->installEventFilter(this);
}

TFrameForm::~TFrameForm() {
  // Set before any window goes, so that EditorClosed still frees the slot but UpdateMenus leaves
  // the half-destroyed frame alone. The loop below runs over a list returned by value, so deleting
  // windows does not disturb it.
  destroying_ = true;
  qApp->removeEventFilter(this);
  // Editors tell the frame when they go; they must go while it is whole.
  for (QMdiSubWindow* window : mdi_->subWindowList()) delete window;
}

void TFrameForm::CreateActions() {
  // For commands of the frame itself, which stay available without an editor.
  auto make = [this](const QString& text, void (TFrameForm::*slot)()) {
    auto* action = new QAction(text, this);
    if (slot) connect(action, &QAction::triggered, this, slot);
    return action;
  };
  // For commands of an editor. The target is looked up when the action fires, not when it is made,
  // so one action serves whichever window is active and does nothing without one. Joining
  // editorOnly_ puts the action under UpdateMenus, which disables it when no editor is active.
  auto onEditor = [this](const QString& text, void (TEditForm::*slot)()) {
    auto* action = new QAction(text, this);
    connect(action, &QAction::triggered, this, [this, slot] {
      if (TEditForm* form = ActiveForm()) (form->*slot)();
    });
    editorOnly_ << action;
    return action;
  };
  // Icons come from the desktop's theme; without one the tool bar shows the texts alone. A bare X
  // server (no desktop) names no theme: the common one serves where it is installed.
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setFallbackThemeName("Adwaita");
  auto themed = [](QAction* action, const char* icon) { action->setIcon(QIcon::fromTheme(icon)); };
  newAct_ = make("&New", &TFrameForm::FileNew);
  newAct_->setToolTip("File New");
  newAct_->setShortcut(QKeySequence::New);
  themed(newAct_, "document-new");
  openAct_ = make("&Open...", &TFrameForm::FileOpen);
  openAct_->setToolTip("File Open");
  openAct_->setShortcut(QKeySequence::Open);
  themed(openAct_, "document-open");
  closeAct_ = onEditor("&Close", &TEditForm::CloseWindow);
  saveAct_ = onEditor("&Save", &TEditForm::SaveCommand);
  saveAct_->setToolTip("File Save");
  saveAct_->setShortcut(QKeySequence::Save);
  themed(saveAct_, "document-save");
  saveAsAct_ = onEditor("Save &as...", &TEditForm::SaveAsCommand);
  saveAsAct_->setShortcut(QKeySequence("Ctrl+Shift+S"));
  printAct_ = onEditor("&Print", &TEditForm::Print);
  printAct_->setToolTip("File Print");
  printAct_->setShortcut(QKeySequence::Print);
  themed(printAct_, "document-print");
  printSetupAct_ = onEditor("Pri&nter setup...", &TEditForm::PrinterSetup);
  exitAct_ = new QAction("E&xit", this);
  // Goes through QWidget::close rather than quitting the application, so closeEvent can still
  // refuse, for instance after a cancelled save.
  connect(exitAct_, &QAction::triggered, this, &QWidget::close);

  // New and Open share one handler: OpenProject passes the chosen name on without testing here
  // whether the file exists.
  newProjectAct_ = make("New Project", &TFrameForm::OpenProject);
  openProjectAct_ = make("&Open  Project", &TFrameForm::OpenProject);
  openProjectAct_->setToolTip("Open Project");
  themed(openProjectAct_, "folder-open");
  editProjectAct_ = make("&Edit  Project ", &TFrameForm::EditProject);
  editProjectAct_->setToolTip("Edit Project");
  themed(editProjectAct_, "document-properties");
  closeProjectAct_ = make("&Close  Project", &TFrameForm::CloseProject);

  undoAct_ = onEditor("&Undo", &TEditForm::Undo);
  undoAct_->setShortcut(QKeySequence::Undo);
  themed(undoAct_, "edit-undo");
  redoAct_ = onEditor("&Redo", &TEditForm::Redo);
  redoAct_->setShortcut(QKeySequence::Redo);
  themed(redoAct_, "edit-redo");
  cutAct_ = onEditor("Cu&t", &TEditForm::Cut);
  themed(cutAct_, "edit-cut");
  cutAct_->setShortcut(QKeySequence("Ctrl+X"));
  cutAct_->setToolTip("Cut");
  copyAct_ = onEditor("&Copy", &TEditForm::Copy);
  copyAct_->setShortcut(QKeySequence("Ctrl+C"));
  copyAct_->setToolTip("Copy");
  themed(copyAct_, "edit-copy");
  pasteAct_ = onEditor("&Paste", &TEditForm::Paste);
  pasteAct_->setShortcut(QKeySequence("Ctrl+V"));
  pasteAct_->setToolTip("Paste");
  themed(pasteAct_, "edit-paste");
  deleteAct_ = onEditor("De&lete", &TEditForm::Delete);
  deleteAct_->setShortcut(QKeySequence("Ctrl+D"));
  selectAllAct_ = onEditor("Select &all", &TEditForm::SelectAll);
  selectAllAct_->setShortcut(QKeySequence("Ctrl+A"));
  colouringAct_ = new QAction("S&yntax colouring", this);
  colouringAct_->setCheckable(true);
  // The stored state is applied before toggled is connected below. Restoring it therefore neither
  // writes the setting back nor walks the editor slots.
  colouringAct_->setChecked(QSettings().value("syntaxColouring", true).toBool());
  connect(colouringAct_, &QAction::toggled, this, [this](bool on) {
    QSettings().setValue("syntaxColouring", on);
    // Slots count from 1 to SlotCount inclusive, and a slot without a window gives null. The other
    // loops over editors in this class follow the same pattern.
    for (int i = 1; i <= slots_.SlotCount(); ++i)
      if (TEditForm* form = Editor(i)) form->SetColouring(on);
  });
  // The editor's own key handler runs Find, Replace and Search Again; the items only name the keys.
  findAct_ = onEditor("&Find                 Ctrl+F", &TEditForm::Find);
  findAct_->setToolTip("Find");
  themed(findAct_, "edit-find");
  replaceAct_ = onEditor("&Replace          Ctrl+R", &TEditForm::Replace);
  replaceAct_->setToolTip("Replace");
  themed(replaceAct_, "edit-find-replace");
  searchAgainAct_ = onEditor("&Search Again   F3", &TEditForm::SearchAgain);
  searchAgainAct_->setToolTip("Search again");
  themed(searchAgainAct_, "go-down");

  buildAct_ = make("&Build", &TFrameForm::Build);
  buildAct_->setToolTip("Build");
  themed(buildAct_, "system-run");
  buildFileAct_ = make("Build &Current File", &TFrameForm::BuildCurrentFile);
  buildFileAct_->setShortcut(QKeySequence(Qt::Key_F9));
  buildFileAct_->setToolTip("Build the file being edited and run it");
  runAct_ = make("&Run", &TFrameForm::Run);
  runAct_->setToolTip("Run");
  themed(runAct_, "media-playback-start");
  editorFontAct_ = make("&Editor Font...", &TFrameForm::ChooseEditorFont);
  consoleFontAct_ = make("&Console Font...", &TFrameForm::ChooseConsoleFont);

  // Tile takes an argument, which the member pointer type of make does not allow, so the two tile
  // actions are connected by hand.
  tileHAct_ = new QAction("Tile &Horizontally", this);
  connect(tileHAct_, &QAction::triggered, this, [this] { Tile(Qt::Horizontal); });
  tileVAct_ = new QAction("Tile &Vertically", this);
  connect(tileVAct_, &QAction::triggered, this, [this] { Tile(Qt::Vertical); });
  cascadeAct_ = new QAction("&Cascade", this);
  connect(cascadeAct_, &QAction::triggered, mdi_, &QMdiArea::cascadeSubWindows);
  arrangeAct_ = new QAction("&Arrange icons", this);
  // Lines the minimized windows up along the bottom edge from left to right. Three of them, each
  // 160 wide, land at x = 0, 160 and 320; windows that are not minimized stay where they are.
  connect(arrangeAct_, &QAction::triggered, this, [this] {
    int x = 0;
    for (QMdiSubWindow* window : mdi_->subWindowList())
      if (window->isMinimized()) {
        window->move(x, mdi_->viewport()->height() - window->height());
        x += window->width();
      }
  });
  closeAllAct_ = make("Clo&se All", &TFrameForm::CloseAll);
  closeAllAct_->setToolTip("Close All");
  themed(closeAllAct_, "window-close");
  // The key in the text is only a label, as no shortcut is set here: eventFilter catches Ctrl+Tab
  // and calls NextWindow itself.
  nextAct_ = make("&Next        Ctrl + Tab", &TFrameForm::NextWindow);

  contentsAct_ = make("&Contents", &TFrameForm::HelpContents);
  contentsAct_->setShortcut(QKeySequence::HelpContents);
  themed(contentsAct_, "help-contents");
  aboutAct_ = make("&About", &TFrameForm::About);
  exitTopAct_ = new QAction("E&xit", this);
  connect(exitTopAct_, &QAction::triggered, this, &QWidget::close);
}

void TFrameForm::CreateMenus() {
  fileMenu_ = menuBar()->addMenu("&File");
  fileMenu_->addAction(newAct_);
  fileMenu_->addAction(openAct_);
  recentFilesMenu_ = fileMenu_->addMenu("Recent &Files");
  fileMenu_->addAction(closeAct_);
  fileMenu_->addAction(saveAct_);
  fileMenu_->addAction(saveAsAct_);
  fileMenu_->addAction(printAct_);
  fileMenu_->addAction(printSetupAct_);
  fileMenu_->addSeparator();
  fileMenu_->addAction(exitAct_);

  projectMenu_ = menuBar()->addMenu("&Project");
  projectMenu_->addAction(newProjectAct_);
  projectMenu_->addAction(openProjectAct_);
  projectMenu_->addAction(editProjectAct_);
  projectMenu_->addAction(closeProjectAct_);
  recentProjectsMenu_ = projectMenu_->addMenu("Recent &Projects");

  editMenu_ = menuBar()->addMenu("&Edit");
  editMenu_->addAction(undoAct_);
  editMenu_->addAction(redoAct_);
  editMenu_->addSeparator();
  for (QAction* a : {cutAct_, copyAct_, pasteAct_, deleteAct_, selectAllAct_}) editMenu_->addAction(a);
  editMenu_->addSeparator();
  editMenu_->addAction(colouringAct_);
  // Reads the undo, redo, paste and selection states from the active editor as the menu opens, so
  // the frame need not be told about each edit.
  connect(editMenu_, &QMenu::aboutToShow, this, [this] {
    if (TEditForm* form = ActiveForm()) {
      undoAct_->setEnabled(form->CanUndo());
      redoAct_->setEnabled(form->CanRedo());
      pasteAct_->setEnabled(form->CanPaste());
      for (QAction* a : {cutAct_, copyAct_, deleteAct_}) a->setEnabled(form->HasSelection());
    }
  });

  searchMenu_ = menuBar()->addMenu("&Search");
  searchMenu_->addAction(findAct_);
  searchMenu_->addAction(replaceAct_);
  searchMenu_->addAction(searchAgainAct_);

  runMenu_ = menuBar()->addMenu("&Run");
  runMenu_->addAction(buildAct_);
  runMenu_->addAction(buildFileAct_);
  runMenu_->addAction(runAct_);

  settingsMenu_ = menuBar()->addMenu("Se&ttings");
  settingsMenu_->addAction(editorFontAct_);
  settingsMenu_->addAction(consoleFontAct_);

  windowMenu_ = menuBar()->addMenu("&Window");
  connect(windowMenu_, &QMenu::aboutToShow, this, &TFrameForm::UpdateWindowMenu);
  // Fills the menu once before it is first opened. This runs before the constructor has created
  // console_, which is why UpdateWindowMenu tests that pointer before using it.
  UpdateWindowMenu();

  helpMenu_ = menuBar()->addMenu("&Help");
  helpMenu_->addAction(contentsAct_);
  helpMenu_->addAction(aboutAct_);
  menuBar()->addAction(exitTopAct_);
}

void TFrameForm::CreateToolBar() {
  QToolBar* bar = addToolBar("Tools");
  bar->setObjectName("ToolBar");
  bar->setMovable(false);
  // A button with an icon shows the icon and names itself in its hint; one without shows its text.
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Puts a second action on the bar instead of the menu's own. The button can then carry a short
  // label, and it stays in place when UpdateMenus hides or renames the menu item. Clicks are
  // passed to the menu action and its enabled state is passed back; a later change of text, icon
  // or visibility is not.
  auto button = [bar](QAction* action, const QString& label) {
    auto* shown = new QAction(action->icon(), label, bar);
    shown->setToolTip(action->toolTip());
    QObject::connect(shown, &QAction::triggered, action, &QAction::trigger);
    QObject::connect(action, &QAction::enabledChanged, shown, &QAction::setEnabled);
    bar->addAction(shown);
    return shown;
  };
  button(newAct_, "New");
  button(openAct_, "Open");
  button(saveAct_, "Save");
  button(printAct_, "Print");
  bar->addSeparator();
  button(openProjectAct_, "Project");
  button(editProjectAct_, "Edit Project");
  button(closeAllAct_, "Close All");
  bar->addSeparator();
  button(cutAct_, "Cut");
  button(copyAct_, "Copy");
  button(pasteAct_, "Paste");
  bar->addSeparator();
  button(replaceAct_, "Replace");
  button(findAct_, "Find");
  button(searchAgainAct_, "Again");
  bar->addSeparator();
  buildRunButtons_ << button(runAct_, "Run") << button(buildAct_, "Build");
  // The commands that start a run keep their names beside their icons.
  for (QAction* shown : buildRunButtons_)
    if (auto* widget = qobject_cast<QToolButton*>(bar->widgetForAction(shown)))
      widget->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  progress_ = new QProgressBar;
  progress_->setFixedSize(150, 9);
  progress_->setTextVisible(false);
  // AnimateProgress sets the range again on each call. A value above zero also has a meaning of
  // its own, because CancelCompiling tests it.
  progress_->setRange(0, 30);
  progress_->setValue(0);
  bar->addWidget(progress_);
  cancelCompiling_ = new QPushButton("&Cancel Compiling");
  connect(cancelCompiling_, &QPushButton::clicked, this, &TFrameForm::CancelCompiling);
  bar->addWidget(cancelCompiling_);
}

// The cast is unchecked, so only TEditForm objects may be entered in the slot table. A null
// pointer stays null through the cast, and callers rely on that to skip empty slots.
TEditForm* TFrameForm::Editor(int slot) const { return static_cast<TEditForm*>(slots_.Window(slot)); }

TEditForm* TFrameForm::ActiveForm() const { return Editor(slots_.ActiveEditor()); }

// Called on window activation, after an editor has closed and at the end of CloseAll. The early
// return covers activation signals sent while the destructor deletes the windows.
void TFrameForm::UpdateMenus() {
  if (destroying_) return;
  bool editing = ActiveForm() != nullptr;
  // An active editor's menus take the place of the main window's.
  for (QAction* a : {closeAct_, saveAct_, saveAsAct_, printAct_, printSetupAct_}) a->setVisible(editing);
  editMenu_->menuAction()->setVisible(editing);
  searchMenu_->menuAction()->setVisible(editing);
  // The actions stay the same in both states; just their captions change with the menu set.
  newProjectAct_->setText(editing ? "New Project File" : "New Project");
  openProjectAct_->setText(editing ? "&Open Project" : "&Open  Project");
  editProjectAct_->setText(editing ? "&Edit Project" : "&Edit  Project ");
  closeProjectAct_->setText(editing ? "&Close Project" : "&Close  Project");
  // Hiding an item is not enough, because the edit and search items lose only their menu.
  // Disabling stops their shortcuts too and, through enabledChanged, greys the matching tool bar
  // buttons.
  for (QAction* a : editorOnly_) a->setEnabled(editing);
  if (TEditForm* form = ActiveForm()) form->ReportPosition();
  else position_->clear();
}

void TFrameForm::ShowCursorPosition(int line, int column) {
  position_->setText(QString(" Line %1, Column %2 ").arg(line).arg(column));
}

// ---- editor windows

int TFrameForm::NewEditorWindow() {
  // Returns the new slot, or 0 after telling the user that all are taken. The pointer is not kept
  // here: callers go straight to Editor(slot), so the form has to be in the table by the time its
  // constructor returns.
  int slot = slots_.TakeSlot();
  if (slot == 0) {
    ask_.ShowInformation(UiText(Ui::AllSlotsInUse));
    return 0;
  }
  auto* form = new TEditForm(*this, slot);
  form->show();
  return slot;
}

// A slot without a window is ignored. A minimized window is restored before it is activated, and
// the focus then goes to the text itself so that typing can start at once.
void TFrameForm::ShowEditor(int slot) {
  if (TEditForm* form = Editor(slot)) {
    QMdiSubWindow* window = form->SubWindow();
    if (window->isMinimized()) window->showNormal();
    mdi_->setActiveSubWindow(window);
    form->FocusEditor();
  }
}

// The slot is freed before the menus are updated, so ActiveForm can no longer find the window that
// is closing.
void TFrameForm::EditorClosed(int slot) {
  slots_.Free(slot);
  if (!destroying_) UpdateMenus();
}

void TFrameForm::FileNew() {
  // A new window is refused while a find or replace dialog is open; the user is asked to close it
  // first.
  if (FindDialogOpen) {
    ask_.ShowInformation(UiText(Ui::CloseFindDialog));
    return;
  }
  if (ReplaceDialogOpen) {
    ask_.ShowInformation(UiText(Ui::CloseReplaceDialog));
    return;
  }
  NewEditorWindow();
}

void TFrameForm::FileOpen() {
  TAskUser::FileChoice choice;
  choice.title = "Open";
  choice.filter = OpenFilter;
  choice.defaultSuffix = "prl";
  if (!ask_.ChooseOpenFile(choice) || choice.fileName.empty()) return;
  if (!FileExists(choice.fileName)) {
    if (!ask_.Confirm(UiText(Ui::CreateMissingFile, choice.fileName))) return;
    // An empty file is created so that OpenFile has something to load. The stream belongs to this
    // block and is closed on leaving it, before OpenFile reads the file.
    std::ofstream created(choice.fileName);
    if (!created) {
      ask_.ShowError(UiText(Ui::CanNotCreate, choice.fileName));
      return;
    }
  }
  OpenFile(QString::fromStdString(choice.fileName));
}

bool TFrameForm::OpenFile(const QString& path) {
  // The absolute path is the key by which FindOpenEditor recognises a file, so a relative and a
  // full name lead to the same window.
  std::string file = QFileInfo(path).absoluteFilePath().toStdString();
  // A file that is already open is brought to the front as it is, without a second load and
  // without moving up in the recent list.
  if (int slot = FindOpenEditor(file)) {
    ShowEditor(slot);
    return true;
  }
  int slot = NewEditorWindow();
  if (slot == 0) return false;
  // A failed load closes the window made for it, which would otherwise stay behind empty. Only a
  // successful load reaches the recent list.
  if (!Editor(slot)->LoadFile(file)) {
    Editor(slot)->SubWindow()->close();
    return false;
  }
  AddRecentFile(QString::fromStdString(file));
  return true;
}

// Takes a list of paths, as a drop delivers it, and handles them in order. Empty strings and
// anything starting with a dash, such as a command-line option, are passed over.
void TFrameForm::OpenGiven(const QStringList& paths) {
  for (const QString& given : paths) {
    if (given.isEmpty() || given.startsWith('-')) continue;
    const QString path = QFileInfo(given).absoluteFilePath();
    if (path.endsWith(".ntr", Qt::CaseInsensitive)) {
      // Closes the open editors and then shows the project dialog, which is modal, so paths
      // further down the list wait until the user leaves it.
      OpenRecentProject(path);
      continue;
    }
    if (FindOpenEditor(path.toStdString())) {
      OpenFile(path);
      continue;
    }
    // The empty window of start-up takes the first file instead of staying beside it.
    int slot = 0;
    // Slot 1 is reused only while it is still called "Untitled", is unmodified and holds exactly
    // one empty line. Given a.prl and b.prl on a fresh start, a.prl goes into slot 1; the window
    // then has a name, so b.prl gets a window of its own.
    TEditForm* first = Editor(1);
    if (first && first->FilePath() == "Untitled" && !first->IsModified() && first->Lines() == std::vector<std::string>{""})
      slot = 1;
    // A window is requested below only if slot 1 could not be reused. If the table is full, the
    // return ends the whole list, not just this path.
    if (!QFileInfo::exists(path)) {
      // A new file, written when it is first saved, as editors started on a new name do.
      if (slot == 0 && (slot = NewEditorWindow()) == 0) return;
      Editor(slot)->SetSource(path.toStdString(), {});
      ShowEditor(slot);
      continue;
    }
    // OpenFile makes its own window. With slot 1 the load happens in place, so the recent list and
    // the activation are handled here; a failed load leaves that first window open.
    if (slot == 0) {
      OpenFile(path);
    } else if (Editor(slot)->LoadFile(path.toStdString())) {
      AddRecentFile(path);
      ShowEditor(slot);
    }
  }
}

void TFrameForm::dragEnterEvent(QDragEnterEvent* event) {
  // Qt delivers no drop for a drag that was not accepted here, so the cursor already shows that a
  // drag without local files is refused.
  if (!DroppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TFrameForm::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  OpenGiven(files);
}

void TFrameForm::CloseAll() {
  auto windows = mdi_->subWindowList();
  // Works on a copy of the list, since windows leave the area as they close. The list is in
  // creation order, so going backwards closes the newest first.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) (*it)->close();
  slots_.ClosedAll();
  UpdateMenus();
}

// Horizontal: the windows one above the other, each the area's width; vertical: side by side.
void TFrameForm::Tile(Qt::Orientation orientation) {
  auto windows = mdi_->subWindowList();
  // Also protects the division below, which would otherwise divide by zero.
  if (windows.isEmpty()) return;
  const QSize area = mdi_->viewport()->size();
  const bool stacked = orientation == Qt::Horizontal;
  // Integer division: three windows in an area 600 high get 200 each, at y = 0, 200 and 400. With
  // a height of 601 the last pixel row stays uncovered.
  const int share = (stacked ? area.height() : area.width()) / static_cast<int>(windows.size());
  for (int i = 0; i < windows.size(); ++i) {
    // A minimized or maximized window must return to its normal state before it can take the
    // geometry set next.
    windows[i]->showNormal();
    windows[i]->setGeometry(stacked ? QRect(0, i * share, area.width(), share)
                                    : QRect(i * share, 0, share, area.height()));
  }
}

void TFrameForm::NextWindow() {
  // A slot of 0 means there is no window to go to.
  if (int slot = slots_.NextWindow()) ShowEditor(slot);
}

// Ctrl+Tab goes through the slot table, in place of the multiple-document area's own order.
bool TFrameForm::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees events for the whole application, so isActiveWindow limits it to the time when
  // this window is the active one; dialogs and other windows keep their own Ctrl+Tab.
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && isActiveWindow()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
      // Acts on the release and ignores auto-repeat, so one tap moves one window however long the
      // key is held. Press and release are both swallowed, or the MDI area would switch windows by
      // its own order as well.
      if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat()) NextWindow();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TFrameForm::CloseEveryFindDialog() {
  for (int i = 1; i <= slots_.SlotCount(); ++i)
    if (TEditForm* form = Editor(i)) form->CloseFindDialog();
  // FileNew and closeEvent look at this flag, not at the dialogs, so it has to be cleared together
  // with them.
  FindDialogOpen = false;
}

void TFrameForm::CloseEveryReplaceDialog() {
  for (int i = 1; i <= slots_.SlotCount(); ++i)
    if (TEditForm* form = Editor(i)) form->CloseReplaceDialog();
  ReplaceDialogOpen = false;
}

// ---- projects

void TFrameForm::OpenProject() {
  // The editors close before the chooser appears, so cancelling the chooser leaves the area
  // without them.
  CloseAll();
  TAskUser::FileChoice choice;
  choice.title = "Open Project";
  choice.fileName = "*.ntr";
  choice.filter = "Project file *.ntr |*.ntr";
  choice.defaultSuffix = "ntr";
  if (!ask_.ChooseOpenFile(choice) || choice.fileName.empty()) return;
  OpenProjectFile(QString::fromStdString(choice.fileName));
}

bool TFrameForm::OpenProjectFile(const QString& path) {
  std::string file = QFileInfo(path).absoluteFilePath().toStdString();
  projectFolder_->LoadProject(file);
  // Path and flag are set before exec, which returns only when the dialog is closed. A build
  // started from inside the dialog goes through BuildProject, which reads ProjectPath.
  ProjectOpen = true;
  ProjectPath = file;
  AddRecent(RecentProjectsKey, QString::fromStdString(file));
  projectFolder_->ShowPath(file);
  projectFolder_->exec();
  return true;
}

// Returns bool like OpenFile, so that UpdateRecentMenus can fill both menus through one member
// pointer type.
bool TFrameForm::OpenRecentProject(const QString& path) {
  CloseAll();
  return OpenProjectFile(path);
}

void TFrameForm::EditProject() {
  if (ProjectOpen) projectFolder_->LoadAll();
  else ask_.ShowInformation(UiText(Ui::OpenProjectFirst));
}

void TFrameForm::CloseProject() {
  projectFolder_->Clear();
  ProjectOpen = false;
  ProjectPath.clear();
  CloseAll();
}

// ---- building and running

void TFrameForm::DisableBuildRun() {
  buildAct_->setEnabled(false);
  runAct_->setEnabled(false);
}

void TFrameForm::EnableBuildRun() {
  buildAct_->setEnabled(true);
  runAct_->setEnabled(true);
}

bool TFrameForm::BuildRunEnabled() const { return buildAct_->isEnabled() && runAct_->isEnabled(); }

// Moves the bar by time, not by work done. Build passes (30, 31, 2, 16): the first round shows 0
// to 30, the second 0 to 15, taking at least 47 * 2 = 94 ms and leaving the bar at 15. User events
// are handled between steps, so other commands can run before this returns.
void TFrameForm::AnimateProgress(int range, int steps, int ms, int more) {
  progress_->setRange(0, range);
  for (int round = 0; round < 2; ++round) {
    int count = round == 0 ? steps : more;
    for (int i = 0; i < count; ++i) {
      progress_->setValue(i % (range + 1));
      QApplication::processEvents();
      QThread::msleep(ms);
    }
  }
}

void TFrameForm::Build() {
  // Without a project the user may open one, but this call ends there either way; building takes a
  // second command or the project dialog's own Build.
  if (!ProjectOpen) {
    if (ask_.Confirm(UiText(Ui::OpenProjectNow))) OpenProject();
    return;
  }
  AnimateProgress(30, 31, 2, 16);
  if (FileExists(ProjectPath)) {
    RunBuild();
    return;
  }
  if (!ask_.Confirm(UiText(Ui::CreateProjectNow))) {
    progress_->setValue(0);
    return;
  }
  // Cleared here and set in BuildProject. OpenProject returns only after the modal dialog has
  // closed, so the flag then tells whether a build was started from inside it.
  buildStarted_ = false;
  OpenProject();
  // The project manager's own Build has already started one.
  if (buildStarted_) return;
  if (!projectFolder_->Entries().empty()) {
    RunBuild();
  } else {
    console_->Model().EndInput();
    ask_.ShowInformation(UiText(Ui::ProjectEmpty));
  }
}

void TFrameForm::RunBuild() {
  DisableBuildRun();
  BuildProject();
  // Back to zero once the console call returns, which also makes CancelCompiling inactive again.
  progress_->setValue(0);
  progress_->update();
}

void TFrameForm::BuildProject() {
  buildStarted_ = true;
  // The entries are turned into source paths with the project file's path as reference, so
  // ProjectPath must be set before this is called.
  console_->BuildAndRun(ProjectPath, ProjectSourcePaths(ProjectPath, projectFolder_->Entries()));
}

void TFrameForm::Run() {
  // The console is open beside the editors: it comes back instead of a second one starting.
  if (console_->isVisible()) {
    console_->ShowAgain();
    return;
  }
  console_->Run();
}

void TFrameForm::BuildCurrentFile() {
  // Tested before the active editor, because reloading in an open console needs no editor window.
  if (console_->isVisible()) {
    console_->ShowAgain();
    console_->Reload();
    return;
  }
  TEditForm* form = ActiveForm();
  if (!form) return;
  DisableBuildRun();
  console_->BuildFile(form->Slot());
  progress_->setValue(0);
}

void TFrameForm::ShowProblems(const std::vector<BuildProblem>& problems) {
  problems_->Show(problems);
  // An empty list hides the dock, so a build without problems also clears away the results of the
  // one before.
  problemsDock_->setVisible(!problems.empty());
}

void TFrameForm::OpenProblem(const BuildProblem& problem) {
  // A problem without a file, or whose file has gone, is ignored without a message.
  if (problem.file.empty() || !FileExists(problem.file)) return;
  if (!OpenFile(QString::fromStdString(problem.file))) return;
  // OpenFile reports only success, so the slot is looked up again. The path must be made absolute
  // in the same way as there, or the lookup would miss the window.
  if (int slot = FindOpenEditor(QFileInfo(QString::fromStdString(problem.file)).absoluteFilePath().toStdString()))
    Editor(slot)->GoTo(problem.line, problem.column);
}

void TFrameForm::CancelCompiling() {
  // The bar's value stands for "a build is under way": Build leaves it at 15 through
  // AnimateProgress, and RunBuild sets it to 0 at the end. At zero the button does nothing.
  if (progress_->value() <= 0) return;
  console_->Model().CancelBuild();
}

// ---- help

bool TFrameForm::ShowManual() {
  // Created on first use and then kept, so later calls reuse the same window.
  if (!manual_) manual_ = new TManualWindow(this);
  if (!manual_->Open(QString::fromStdString(HelpFileName))) {
    ask_.ShowError(UiText(Ui::ManualMissing, HelpFileName));
    return false;
  }
  // Placed over a modal dialog if one is open, so help asked for from such a dialog appears on top
  // of it and not behind it.
  manual_->ShowOver(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this);
  return true;
}

void TFrameForm::HelpContents() { ShowManual(); }

void TFrameForm::GatherNames(TCompletionNames& names) const {
  // Names come from the console's engine and from the text of each open editor, so a predicate can
  // be offered before it has been built.
  names.AddProgram(console_->Model().engine());
  for (int i = 1; i <= slots_.SlotCount(); ++i)
    if (TEditForm* form = Editor(i)) names.AddSource(form->Lines());
}

void TFrameForm::HelpOn(const QString& name) {
  // If the manual could not be opened, ShowManual has already told the user and the entry is
  // skipped.
  if (ShowManual()) manual_->ShowEntry(name);
}

void TFrameForm::About() {
  aboutBox_->show();
  // The box is not modal and may already be open behind other windows; raise brings it to the
  // front.
  aboutBox_->raise();
}

// ---- recent files and projects

QStringList TFrameForm::Recent(const char* key) const { return QSettings().value(key).toStringList(); }

void TFrameForm::AddRecent(const char* key, const QString& path) {
  QStringList list = Recent(key);
  list.removeAll(path);
  list.prepend(path);
  while (list.size() > RecentCount) list.removeLast();
  QSettings().setValue(key, list);
  UpdateRecentMenus();
}

void TFrameForm::AddRecentFile(const QString& path) { AddRecent(RecentFilesKey, path); }

void TFrameForm::UpdateRecentMenus() {
  auto fill = [this](QMenu* menu, const QStringList& paths, bool (TFrameForm::*open)(const QString&)) {
    // Clearing deletes the actions the menu made for the old paths, and their connections go with
    // them.
    menu->clear();
    for (const QString& path : paths) {
      QAction* a = menu->addAction(path);
      // The path is captured by value, because the list it comes from is gone by the time the item
      // is chosen.
      connect(a, &QAction::triggered, this, [this, path, open] { (this->*open)(path); });
    }
    menu->setEnabled(!paths.isEmpty());
  };
  fill(recentFilesMenu_, Recent(RecentFilesKey), &TFrameForm::OpenFile);
  fill(recentProjectsMenu_, Recent(RecentProjectsKey), &TFrameForm::OpenRecentProject);
}

bool TFrameForm::SyntaxColouring() const { return colouringAct_->isChecked(); }

// ---- fonts

namespace {
constexpr const char* EditorFontKey = "editorFont";
constexpr const char* ConsoleFontKey = "consoleFont";

QFont SettingFont(const char* key, const QFont& otherwise) {
  const QString kept = QSettings().value(key).toString();
  QFont font;
  // Falls back when nothing is stored and also when the stored text does not parse, so a damaged
  // setting still gives a usable font.
  return !kept.isEmpty() && font.fromString(kept) ? font : otherwise;
}

// The font dialog on the setting `key`; true when a font was chosen and kept.
bool ChooseSetting(TAskUser& ask, const char* key, const QFont& current) {
  // The string goes both ways: it carries the current font into the dialog and the chosen one out.
  // The setting is left untouched if the user cancels or the result does not parse.
  std::string font = current.toString().toStdString();
  if (!ask.ChooseFont(font)) return false;
  QFont chosen;
  if (!chosen.fromString(QString::fromStdString(font))) return false;
  QSettings().setValue(key, chosen.toString());
  return true;
}
}  // namespace

QFont TFrameForm::EditorFont() const { return SettingFont(EditorFontKey, QFont("Courier New", 10)); }

// Tells a font the user picked from the default, which ConsoleFont alone cannot do because it
// returns a font in both cases.
bool TFrameForm::ConsoleFontChosen() const { return QSettings().contains(ConsoleFontKey); }

QFont TFrameForm::ConsoleFont() const { return SettingFont(ConsoleFontKey, QFont("Courier New", 10)); }

void TFrameForm::ChooseEditorFont() {
  if (!ChooseSetting(ask_, EditorFontKey, EditorFont())) return;
  // ChooseSetting has stored the new font by now, so EditorFont reads it back here and the open
  // editors change at once.
  for (int i = 1; i <= slots_.SlotCount(); ++i)
    if (TEditForm* form = Editor(i)) form->Editor()->setFont(EditorFont());
}

void TFrameForm::ChooseConsoleFont() {
  if (ChooseSetting(ask_, ConsoleFontKey, ConsoleFont())) console_->Display()->setFont(ConsoleFont());
}

// ---- the Window menu: the arrangements, then every open window, as Qt's MDI example lists them

void TFrameForm::UpdateWindowMenu() {
  // The shared actions belong to the frame and are merely taken off the menu; the window entries
  // made below belong to the menu and are deleted.
  windowMenu_->clear();
  for (QAction* a : {tileHAct_, tileVAct_, cascadeAct_, arrangeAct_}) windowMenu_->addAction(a);
  windowMenu_->addSeparator();
  windowMenu_->addAction(closeAllAct_);
  windowMenu_->addAction(nextAct_);
  const auto windows = mdi_->subWindowList();
  if (!windows.isEmpty() || (console_ && console_->isVisible())) windowMenu_->addSeparator();
  for (int i = 0; i < windows.size(); ++i) {
    QMdiSubWindow* window = windows[i];
    auto* form = qobject_cast<TEditForm*>(window->widget());
    // "[*]" is Qt's placeholder for the modified mark in a window title; a menu would show it
    // literally.
    const QString name = form ? form->windowTitle().remove("[*]") : window->windowTitle();
    // The first nine entries get their digit as access key: index 0 gives "&1 ", index 8 gives "&9
    // ". From index 9 on the number is plain, as in "10 ".
    QAction* a = windowMenu_->addAction((i < 9 ? QString("&%1 ").arg(i + 1) : QString("%1 ").arg(i + 1)) + name);
    a->setCheckable(true);
    a->setChecked(window == mdi_->activeSubWindow());
    connect(a, &QAction::triggered, this, [this, window] {
      if (window->isMinimized()) window->showNormal();
      mdi_->setActiveSubWindow(window);
    });
  }
  // The console is not among the MDI area's windows, so it gets an entry of its own, without a
  // number or check mark.
  if (console_ && console_->isVisible()) {
    QAction* a = windowMenu_->addAction(console_->windowTitle());
    connect(a, &QAction::triggered, console_, &TRunBox::ShowAgain);
  }
}

// ---- closing

void TFrameForm::closeEvent(QCloseEvent* event) {
  // A query still runs below this handler: stop it and let the console close once it has returned.
  if (console_->Busy()) {
    console_->close();
    event->ignore();
    return;
  }
  // A console open beside the editors closes first.
  if (console_->isVisible() && !console_->close()) {
    event->ignore();
    return;
  }
  // An open dialog does not stop the closing: it is closed on the user's behalf, with a message.
  if (FindDialogOpen) {
    CloseEveryFindDialog();
    ask_.ShowInformation(UiText(Ui::CloseFindDialogNextTime));
  }
  if (ReplaceDialogOpen) {
    CloseEveryReplaceDialog();
    ask_.ShowInformation(UiText(Ui::CloseReplaceDialogNextTime));
  }
  // Asks each editor to close, and one may refuse. The test below counts on closed windows having
  // already left the area's list.
  mdi_->closeAllSubWindows();
  // A window whose save was cancelled or failed keeps the program open.
  if (!mdi_->subWindowList().isEmpty()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace quorvel
