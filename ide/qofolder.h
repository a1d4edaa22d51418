// The project manager window (form ProjectFolder): the file browser and the project's list.
#pragma once
#include <QDialog>
#include <QFileSystemWatcher>
#include <QTimer>
#include <string>
#include <vector>

#include "core/ProjectList.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace quorvel {

class TFrameForm;

// The project manager: a browser of drives, folders and files beside the project's list.
class TProjectFolder : public QDialog {
  Q_OBJECT
 public:
  explicit TProjectFolder(TFrameForm& frame);

  // Clears the list and reads the project file when it exists; the browser moves to the first source's folder.
  void LoadProject(const std::string& path);
  void ShowPath(const std::string& path);
  void Clear();
  const std::vector<std::string>& Entries() const { return list_.Entries; }
  TProjectList& List() { return list_; }
  void SetDirectory(const QString& directory);
  QString Directory() const { return directory_; }
  QListWidget* FileList() const { return fileList_; }
  QListWidget* ProjectList() const { return listBox_; }
  QComboBox* Filter() const { return filter_; }

  bool SaveProject();
  void LoadAll();

 public slots:
  void Add();
  void AddAll();
  void Remove();
  void RemoveAll();
  void NewFile();
  void Edit();
  void Build();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void RefreshList();
  void RefreshFiles();
  void RefreshFolders();

  TFrameForm& frame_;
  TProjectList list_;
  QString directory_;
  QLabel* projectName_;
  QLabel* directoryName_;
  QComboBox* drives_;
  QListWidget* directories_;
  QComboBox* filter_;
  QListWidget* fileList_;
  QListWidget* listBox_;
  QPushButton *addButton_, *addAllButton_, *removeButton_, *removeAllButton_, *newFileButton_, *editButton_,
      *cancelButton_, *buildButton_;
  QTimer timer1_, loadAllTimer_;
  QFileSystemWatcher watcher_;  // the shown folder: its file list follows what is saved into it
};

}  // namespace quorvel
