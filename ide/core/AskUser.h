#pragma once
#include <string>
#include <vector>

namespace quorvel {

// Everything the desktop program asks the user: message boxes and their answers,
// file dialogs and printing. The windows answer with Qt dialogs, the terminal
// console with lines on a terminal, and tests with scripted answers.
class TAskUser {
 public:
  enum Answer { Yes, No, Cancel };

  // A file dialog's settings in, the chosen path out (in `fileName`).
  struct FileChoice {
    std::string title;
    std::string filter;      // "Quorvel files (*.prl)|*.prl|All files|*.*"
    std::string directory;   // where the dialog starts; empty: the current directory
    std::string fileName;    // proposed name in, chosen full path out
    std::string defaultSuffix;
    int filterIndex = 1;     // 1-based, in and out
  };

  virtual ~TAskUser() = default;

  virtual void ShowError(const std::string& message) = 0;        // error box, OK
  virtual void ShowInformation(const std::string& message) = 0;  // information box, OK
  virtual bool Confirm(const std::string& question) = 0;         // Yes (true) or No
  virtual Answer AskYesNoCancel(const std::string& question) { return Confirm(question) ? Yes : No; }

  // False when the user cancels.
  virtual bool ChooseOpenFile(FileChoice& choice) {
    (void)choice;
    return false;
  }
  virtual bool ChooseSaveFile(FileChoice& choice) {
    (void)choice;
    return false;
  }
  // Shows the print dialog and prints `lines` under `title`; false when cancelled or not printed.
  virtual bool PrintLines(const std::string& title, const std::vector<std::string>& lines) {
    (void)title;
    (void)lines;
    return false;
  }
  virtual bool PrintSetup() { return false; }
  // A font dialog that starts at `font` (family and size, as the settings keep it); false when cancelled.
  virtual bool ChooseFont(std::string& font) {
    (void)font;
    return false;
  }
};

}  // namespace quorvel
