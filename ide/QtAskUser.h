#pragma once
#include <QString>

#include "core/AskUser.h"

class QWidget;

namespace quorvel {

// The questions of the desktop program asked with Qt's message boxes and dialogs.
class TQtAskUser : public TAskUser {
 public:
  explicit TQtAskUser(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  void ShowError(const std::string& message) override;
  void ShowInformation(const std::string& message) override;
  bool Confirm(const std::string& question) override;
  Answer AskYesNoCancel(const std::string& question) override;
  bool ChooseOpenFile(FileChoice& choice) override;
  bool ChooseSaveFile(FileChoice& choice) override;
  bool PrintLines(const std::string& title, const std::vector<std::string>& lines) override;
  bool PrintSetup() override;
  bool ChooseFont(std::string& font) override;

  // "Quorvel files (*.prl)|*.prl|All files|*.*" as Qt writes it: "Quorvel files (*.prl);;All files (*.*)".
  static QString QtFilter(const std::string& filter);

 private:
  bool ChooseFile(FileChoice& choice, bool save);
  QWidget* parent_;
};

}  // namespace quorvel
