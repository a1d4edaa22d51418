/*
 * Finds a text in a list of lines and remembers where the next search begins. SearchLines keeps no
 * state and works from a given position. SearchDown and ReplaceSearch pass it their own stored
 * position, then move that past the hit, or back to the top after a miss.
 */
#include "TextSearch.h"

#include <algorithm>
#include <cctype>

namespace quorvel {

namespace {
// Folds byte by byte and keeps the length, so an offset found in the folded text also holds in the
// original line.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool WordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
}  // namespace

std::optional<SearchHit> SearchLines(const std::vector<std::string>& lines, int line, int column,
                                     const std::string& text, SearchOptions options) {
  const int count = static_cast<int>(lines.size());
  // An empty text would match everywhere and never pass the end.
  if (text.empty() || line > count || line < 0) return std::nullopt;
  const std::string wanted = options.matchCase ? text : Lower(text);
  for (int l = line; l <= count; ++l) {
    const std::string whole = l < count ? lines[l] : std::string();
    const std::string_view rest =
        column < static_cast<int>(whole.size()) ? std::string_view(whole).substr(column) : std::string_view();
    size_t at = options.matchCase ? rest.find(wanted) : Lower(std::string(rest)).find(wanted);
    if (at != std::string::npos) {
      size_t start = column + at;
      size_t end = start + wanted.size();
      // Neighbours are read from the whole line, so a character before the start column still
      // counts: in "xcat" from column 1, "cat" is found at 1 but touches the x.
      bool touches = (start > 0 && WordCharacter(whole[start - 1])) || (end < whole.size() && WordCharacter(whole[end]));
      if (!options.wholeWord || !touches)
        return SearchHit{l, static_cast<int>(start), static_cast<int>(wanted.size())};
    }
    column = 0;
  }
  return std::nullopt;
}

std::optional<SearchHit> TTextSearch::SearchDown(const std::vector<std::string>& lines, const std::string& text,
                                                 SearchOptions options) {
  auto hit = SearchLines(lines, FindLine, FindColumn, text, options);
  if (hit) {
    FindLine = hit->line;
    // One column on, not one length, so overlapping hits are found: "aa" in "aaa" hits at 0, then
    // at 1.
    FindColumn = hit->column + 1;
  } else {
    FindLine = FindColumn = 0;
  }
  return hit;
}

std::optional<SearchHit> TTextSearch::ReplaceSearch(const std::vector<std::string>& lines, const std::string& text,
                                                    SearchOptions options) {
  ReplaceFound = false;
  auto hit = SearchLines(lines, ReplaceLine, ReplaceColumn, text, options);
  if (hit) {
    ReplaceLine = hit->line;
    // A hit of length 2 at column 4 gives 6; Replaced makes that 8 when the new text has 4 bytes.
    ReplaceColumn = hit->column + hit->length;
  } else {
    ReplaceLine = ReplaceColumn = 0;
    ReplaceMode = ReplaceNone;
  }
  return hit;
}

}  // namespace quorvel
