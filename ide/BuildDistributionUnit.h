#pragma once
#include <QDialog>
#include <QString>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace quorvel {

class TAskUser;
class TRunBox;

// The distribution-file dialog: writes the program loaded in the run console to a ".Prolog" file.
class TBuildDistributionFile : public QDialog {
  Q_OBJECT
 public:
  TBuildDistributionFile(TAskUser& ask, TRunBox& console);

  QPlainTextEdit* Memo() const { return memo_; }
  QPushButton* BuildButton() const { return build_; }
  // "name.txt" becomes "name.Prolog"; a name without extension gets one.
  static std::string DistributionName(const std::string& chosen);

 public slots:
  void BuildDistributionFile();

 protected:
  bool event(QEvent* event) override;

 private:
  void RestoreExplanation();

  TAskUser& ask_;
  TRunBox& console_;
  QPlainTextEdit* memo_;
  QPushButton* build_;
  QString explanation_;  // the memo's text while a success message replaces it
  bool showingSuccess_ = false;
};

}  // namespace quorvel
