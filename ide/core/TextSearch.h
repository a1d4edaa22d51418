#pragma once
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

struct SearchOptions {
  bool matchCase = true;
  bool wholeWord = false;
};

// An occurrence: its line, its 0-based start column and its length (in bytes of the line).
struct SearchHit {
  int line = 0;
  int column = 0;
  int length = 0;
};

// The line-by-line search of the editor's find and replace dialogs: from `line`, after the first
// `column` characters; only the first occurrence after the column counts in each line, and with
// whole words it does not count when a letter or digit touches it. Nothing when it passes the end.
std::optional<SearchHit> SearchLines(const std::vector<std::string>& lines, int line, int column,
                                     const std::string& text, SearchOptions options);

// An editor window's find and replace positions.
class TTextSearch {
 public:
  enum ReplaceModes { ReplaceNone = 0, ReplaceConfirmOne = 1, ReplaceConfirmEach = 2, ReplaceAll = 3 };

  int FindLine = 0, FindColumn = 0;
  bool FirstFind = false;
  int ReplaceLine = 0, ReplaceColumn = 0;
  bool FirstReplace = false;
  int ReplaceMode = ReplaceNone;
  bool ReplaceFound = false;

  // Activation of the window: every search restarts at the top.
  void Restart() { FindLine = FindColumn = ReplaceLine = ReplaceColumn = ReplaceMode = 0; }
  // The find step; when it passes the end the next one starts at the top again.
  std::optional<SearchHit> SearchDown(const std::vector<std::string>& lines, const std::string& text,
                                      SearchOptions options);
  // The replace dialog's search; the next one starts just after the occurrence.
  std::optional<SearchHit> ReplaceSearch(const std::vector<std::string>& lines, const std::string& text,
                                         SearchOptions options);
  // The selection was replaced: the next search starts after the inserted text.
  void Replaced(const std::string& findText, const std::string& replaceText) {
    ReplaceColumn += static_cast<int>(replaceText.size()) - static_cast<int>(findText.size());
  }
};

}  // namespace quorvel
