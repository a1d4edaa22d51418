#pragma once
#include <deque>
#include <string>
#include <vector>

#include "core/AskUser.h"

namespace quorvel {

// Answers from a script, every question and message recorded.
class TScriptedAskUser : public TAskUser {
 public:
  std::vector<std::string> errors, infos, questions, printed;
  std::deque<Answer> answers;         // Yes when the script runs out
  std::deque<std::string> fileNames;  // an empty name, or none left, cancels the dialog
  std::vector<FileChoice> dialogs;
  std::deque<std::string> fonts;  // the fonts chosen in font dialogs; none left cancels

  void ShowError(const std::string& m) override { errors.push_back(m); }
  void ShowInformation(const std::string& m) override { infos.push_back(m); }
  bool Confirm(const std::string& q) override { return AskYesNoCancel(q) == Yes; }
  Answer AskYesNoCancel(const std::string& q) override {
    questions.push_back(q);
    if (answers.empty()) return Yes;
    Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  bool ChooseOpenFile(FileChoice& choice) override { return Choose(choice); }
  bool ChooseSaveFile(FileChoice& choice) override { return Choose(choice); }
  bool PrintLines(const std::string& title, const std::vector<std::string>& lines) override {
    printed.push_back(title);
    (void)lines;
    return true;
  }

  bool ChooseFont(std::string& font) override {
    if (fonts.empty()) return false;
    font = fonts.front();
    fonts.pop_front();
    return true;
  }

  // Everything said so far, in one list.
  std::vector<std::string> Said() const {
    std::vector<std::string> all = errors;
    all.insert(all.end(), infos.begin(), infos.end());
    all.insert(all.end(), questions.begin(), questions.end());
    return all;
  }

 private:
  bool Choose(FileChoice& choice) {
    dialogs.push_back(choice);
    if (fileNames.empty() || fileNames.front().empty()) {
      if (!fileNames.empty()) fileNames.pop_front();
      return false;
    }
    choice.fileName = fileNames.front();
    fileNames.pop_front();
    return true;
  }
};

}  // namespace quorvel
