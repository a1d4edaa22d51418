#pragma once
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QTreeWidget;

namespace quorvel {

// The manual's path: beside the program (a build), else in ../share/doc/quorvel/ (an installed
// program); the first of the two when neither holds it.
QString FindManual(const QString& programDirectory);

// The manual in a window of its own: the page, its table of contents, a search within the page
// and links (other pages of the manual here, web addresses in the desktop's browser).
class TManualWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TManualWindow(QWidget* parent = nullptr);

  // False when the page cannot be read.
  bool Open(const QString& path);
  // Shows the window above `over` (so that a modal window does not block it).
  void ShowOver(QWidget* over);
  // The built-in `name`'s entry, the contents when the manual has none; false when there is none.
  bool ShowEntry(const QString& name);
  // The next place of `text` in the page from the caret, wrapping at the end; false when there is none.
  bool FindInPage(const QString& text);

  QTextBrowser* Browser() const { return browser_; }
  QTreeWidget* Contents() const { return contents_; }
  QLineEdit* Search() const { return search_; }

 private:
  void FillContents();
  void ShowBlock(int position);

  QTextBrowser* browser_;
  QTreeWidget* contents_;
  QLineEdit* search_;
  QLabel* searchResult_;
};

}  // namespace quorvel
