// The project manager window (form ProjectFolder): the file browser and the project's list.
#include "qofolder.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>
#include <filesystem>

#include "MDIFrame.h"
#include "core/UiTexts.h"
#include "core/ProjectFile.h"

namespace quorvel {

namespace {
// Decodes the bytes as UTF-8, matching the toStdString calls that carry paths the other way.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The root, the home folder and mounted volumes of real devices.
QStringList DriveRoots() {
  QStringList roots{"/", QDir::homePath()};
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    QString root = volume.rootPath();
    // The device test leaves out virtual file systems such as proc and tmpfs. The contains test
    // keeps "/" from being listed twice, since the root volume is mounted there too.
    if (volume.isValid() && volume.device().startsWith("/dev/") && !roots.contains(root)) roots << root;
  }
  return roots;
}
}  // namespace

// Creates the widgets, lays them out, connects them and only then shows the current directory,
// because SetDirectory writes to the label and both browser lists.
TProjectFolder::TProjectFolder(TFrameForm& frame) : QDialog(&frame), frame_(frame), list_(frame.Ask()) {
  setObjectName("ProjectFolder");
  setWindowTitle(UiText(Ui::ProjectManagerCaption));
  setModal(true);

  projectName_ = new QLabel;
  projectName_->setObjectName("QoProjectName");
  directoryName_ = new QLabel;
  drives_ = new QComboBox;
  drives_->setObjectName("DriveComboBox1");
  // Filled before the combo is connected below, so the first item becoming current doesn't send
  // the browser to "/".
  drives_->addItems(DriveRoots());
  directories_ = new QListWidget;
  directories_->setObjectName("DirectoryListBox1");
  filter_ = new QComboBox;
  filter_->setObjectName("FilterComboBox1");
  // The first item becomes current, so the file list starts out filtered by "*.prl".
  filter_->addItems({"*.prl", "*.*"});
  fileList_ = new QListWidget;
  fileList_->setObjectName("FileListBox1");
  listBox_ = new QListWidget;
  listBox_->setObjectName("ListBox1");
  listBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  auto button = [this](const QString& text, const QString& hint, const QString& name, void (TProjectFolder::*slot)()) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setToolTip(hint);
    // Push buttons in a dialog are auto-default otherwise, and Enter pressed in one of the lists
    // would also click a button.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  addButton_ = button("A&dd", "Add a select file to Project", "AddButton", &TProjectFolder::Add);
  addAllButton_ = button("&Add All", "", "AddAllButton", &TProjectFolder::AddAll);
  removeButton_ = button("&Remove", "Romove a file from Project", "RemoveButton", &TProjectFolder::Remove);
  removeAllButton_ = button("Re&move All", "Remove all files from Project", "RemoveAllButton", &TProjectFolder::RemoveAll);
  newFileButton_ = button("&New File", "Click here to create a *.PPP file", "NewFileButton", &TProjectFolder::NewFile);
  editButton_ = button("&Edit ", "", "EditButton", &TProjectFolder::Edit);
  cancelButton_ = new QPushButton("&Cancel");
  cancelButton_->setObjectName("CancelButton");
  cancelButton_->setToolTip("Close and do nothing");
  cancelButton_->setAutoDefault(false);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  buildButton_ = button("&Build", "Build the project and go Run interface", "BuildButton", &TProjectFolder::Build);

  // The widgets above have no parent yet; adding them to this dialog's layouts makes the dialog
  // their owner.
  auto* grid = new QGridLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Project File :"));
  top->addWidget(projectName_, 1);
  grid->addLayout(top, 0, 0, 1, 3);
  auto* browser = new QVBoxLayout;
  browser->addWidget(new QLabel("Select Drive :"));
  browser->addWidget(drives_);
  browser->addWidget(new QLabel("Select Directory :"));
  browser->addWidget(directoryName_);
  browser->addWidget(directories_, 1);
  browser->addWidget(new QLabel("File Filter :"));
  browser->addWidget(filter_);
  grid->addLayout(browser, 1, 0);
  auto* files = new QVBoxLayout;
  files->addWidget(new QLabel("Select Files :"));
  files->addWidget(fileList_, 1);
  files->addWidget(new QLabel("Double click to add."));
  grid->addLayout(files, 1, 1);
  auto* project = new QVBoxLayout;
  project->addWidget(new QLabel("Quorvel files in the project :"));
  project->addWidget(listBox_, 1);
  project->addWidget(new QLabel("Double click to remove."));
  grid->addLayout(project, 1, 2);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {addButton_, addAllButton_, removeButton_, removeAllButton_, newFileButton_, editButton_,
                         cancelButton_, buildButton_})
    buttons->addWidget(b);
  grid->addLayout(buttons, 2, 0, 1, 3);
  // The other columns keep stretch 0, so extra width goes to the project's list.
  grid->setColumnStretch(2, 2);
  resize(900, 480);

  connect(drives_, &QComboBox::currentTextChanged, this, &TProjectFolder::SetDirectory);
  // Item texts are bare folder names or "..", so they are joined to the shown directory;
  // SetDirectory then resolves the "..".
  connect(directories_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    SetDirectory(QDir(directory_).absoluteFilePath(item->text()));
  });
  connect(filter_, &QComboBox::currentTextChanged, this, &TProjectFolder::RefreshFiles);
  connect(fileList_, &QListWidget::itemActivated, this, &TProjectFolder::Add);
  connect(listBox_, &QListWidget::itemActivated, this, &TProjectFolder::Remove);

  // Build starts this timer just before it closes the dialog. The timeout comes from the event
  // loop, so BuildProject runs after Build has returned and not inside the button's click. The
  // loadAllTimer_ below does the same for Edit.
  timer1_.setSingleShot(true);
  timer1_.setInterval(5);
  connect(&timer1_, &QTimer::timeout, this, [this] { frame_.BuildProject(); });
  loadAllTimer_.setSingleShot(true);
  loadAllTimer_.setInterval(5);
  connect(&loadAllTimer_, &QTimer::timeout, this, &TProjectFolder::LoadAll);

  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    RefreshFolders();
    RefreshFiles();
    // A folder that went away leaves its parent shown.
    if (!QDir(directory_).exists()) SetDirectory(QFileInfo(directory_).absolutePath());
  });
  SetDirectory(QDir::currentPath());
}

// The dialog is shown more than once, so the focus is put back on Build each time.
void TProjectFolder::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  buildButton_->setFocus();
}

// Moves the browser to a directory; one that doesn't exist is ignored and the old one stays shown.
// Just the shown directory is watched, so the previous path is dropped before the new one is
// added.
void TProjectFolder::SetDirectory(const QString& directory) {
  QDir dir(directory);
  if (!dir.exists()) return;
  if (!directory_.isEmpty()) watcher_.removePath(directory_);
  // Resolves ".." and symbolic links, so going up from /home/a stores /home and not /home/a/.. in
  // directory_.
  directory_ = dir.canonicalPath();
  watcher_.addPath(directory_);
  directoryName_->setText(directory_);
  RefreshFolders();
  RefreshFiles();
}

void TProjectFolder::RefreshFolders() {
  const QDir dir(directory_);
  directories_->clear();
  if (!dir.isRoot()) directories_->addItem("..");
  directories_->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name));
}

void TProjectFolder::RefreshFiles() {
  const QListWidgetItem* current = fileList_->currentItem();
  // The name is copied before clear() deletes the items, after which the current pointer is no
  // longer valid.
  const QString selected = current && current->isSelected() ? current->text() : QString();
  fileList_->clear();
  fileList_->addItems(QDir(directory_).entryList({filter_->currentText()}, QDir::Files, QDir::Name));
  // The selection survives a refresh while its file does.
  const auto again = fileList_->findItems(selected, Qt::MatchExactly);
  if (!selected.isEmpty() && !again.isEmpty()) fileList_->setCurrentItem(again.first());
}

// Rows are added in the order of list_.Entries, so a row number is also an entry's index; Remove
// relies on this.
void TProjectFolder::RefreshList() {
  listBox_->clear();
  for (const auto& entry : list_.Entries) listBox_->addItem(Q(entry));
}

// The old list is cleared first, so a project file that can't be read leaves the list empty.
// Otherwise the browser moves to the folder of the first entry, provided that file exists.
void TProjectFolder::LoadProject(const std::string& path) {
  Clear();
  std::vector<std::string> entries;
  if (!ReadProjectFile(path, entries)) return;
  list_.Entries = entries;
  RefreshList();
  std::error_code ec;
  // With the error code passed, a path that can't be examined counts as not a regular file instead
  // of throwing.
  if (!entries.empty() && std::filesystem::is_regular_file(entries.front(), ec))
    SetDirectory(QFileInfo(Q(entries.front())).absolutePath());
}

void TProjectFolder::ShowPath(const std::string& path) { projectName_->setText(Q(path)); }

void TProjectFolder::Clear() {
  list_.RemoveAll();
  RefreshList();
}

void TProjectFolder::Add() {
  QListWidgetItem* item = fileList_->currentItem();
  // With no file selected an empty path is passed on, and list_ deals with that case.
  list_.Add(item && item->isSelected() ? QDir(directory_).absoluteFilePath(item->text()).toStdString() : "");
  RefreshList();
}

void TProjectFolder::AddAll() {
  std::vector<std::string> names;
  // Takes the names as listed, so the filter decides which files are added.
  for (int i = 0; i < fileList_->count(); ++i) names.push_back(fileList_->item(i)->text().toStdString());
  list_.AddAll(directory_.toStdString(), names);
  RefreshList();
}

void TProjectFolder::Remove() {
  QListWidgetItem* item = listBox_->currentItem();
  // The row is the entry's index; -1 stands for no selection.
  list_.Remove(item && item->isSelected() ? listBox_->row(item) : -1);
  RefreshList();
}

void TProjectFolder::RemoveAll() {
  list_.RemoveAll();
  RefreshList();
}

// An empty path from list_ means no file was made, and the browser stays where it is. Otherwise
// drive, folder and project list are brought up to date with the new file.
void TProjectFolder::NewFile() {
  TAskUser::FileChoice choice;
  choice.title = "New File";
  choice.directory = directory_.toStdString();
  std::string path = list_.NewFile(choice);
  if (!path.empty()) {
    QString folder = QFileInfo(Q(path)).absolutePath();
    int drive = drives_->findText(QStorageInfo(folder).rootPath());
    if (drive >= 0) {
      // Without the blocker, changing the drive would call SetDirectory with the drive's root,
      // listing a folder that the call below replaces at once.
      QSignalBlocker quiet(drives_);
      drives_->setCurrentIndex(drive);
    }
    SetDirectory(folder);
    RefreshList();
  }
  editButton_->setFocus();
}

bool TProjectFolder::SaveProject() {
  bool saved = list_.SaveProject(frame_.ProjectPath);
  RefreshList();
  return saved;
}

// Saves first; if that fails the dialog stays open with its button enabled again. On success the
// main window's build commands are disabled before the timer is started, so no second build can be
// chosen from them in between.
void TProjectFolder::Build() {
  buildButton_->setEnabled(false);
  if (!SaveProject()) {
    buildButton_->setEnabled(true);
    return;
  }
  frame_.AnimateProgress(30, 31, 2, 16);
  frame_.DisableBuildRun();
  timer1_.start();
  // The dialog object outlives accept(), so the button must be usable when it is next shown.
  buildButton_->setEnabled(true);
  accept();
}

// Closes only after a successful save; the files are opened by LoadAll once the timer fires.
void TProjectFolder::Edit() {
  if (!SaveProject()) return;
  loadAllTimer_.start();
  accept();
}

void TProjectFolder::LoadAll() {
  for (const auto& entry : list_.Entries) {
    // Entries holding nothing but blanks are skipped, and blanks around a path are dropped before
    // it is opened.
    QString path = Q(entry).trimmed();
    if (!path.isEmpty()) frame_.OpenFile(path);
  }
}

}  // namespace quorvel
