#pragma once
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace quorvel {

// Plain-text editing with line numbers in a gutter.
class TCodeEditor : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TCodeEditor(QWidget* parent = nullptr);
  int GutterWidth() const;
  void PaintGutter(QPaintEvent* event);

 signals:
  // Files dropped on the text open in windows of their own instead of going in as their names.
  void FilesDropped(const QStringList& files);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QWidget* gutter_;
};

// Colours Prolog text: comments, quoted texts, variables, numbers, operators and the neck.
class TPrologHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
 public:
  explicit TPrologHighlighter(QTextDocument* document);

 protected:
  void highlightBlock(const QString& text) override;

 private:
  // Block states carried to the next line: inside a block comment or a quoted text.
  enum Carry { None = 0, InComment = 1, InSingle = 2, InDouble = 3 };
  QTextCharFormat comment_, quoted_, variable_, number_, operator_, neck_;
};

}  // namespace quorvel
