#pragma once
#include <QMap>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <functional>

namespace quorvel {

// Plain-text editing with line numbers in a gutter.
class TCodeEditor : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TCodeEditor(QWidget* parent = nullptr);
  int GutterWidth() const;
  void PaintGutter(QPaintEvent* event);

  // Completion of the name before the caret (Tab after a name, Ctrl+Space); false when nothing completes.
  std::function<bool()> CompleteWord;
  std::function<bool()> CompletionShown;
  // Highlights of one kind (brackets, marks) among the text's extra selections.
  void SetHighlights(const QString& kind, const QList<QTextEdit::ExtraSelection>& selections);
  // The bracket at the caret and its partner, highlighted; none when they do not pair.
  void MatchBrackets();
  // A new line that starts with the current line's indent.
  void NewLineKeepingIndent();

 signals:
  // Files dropped on the text open in windows of their own instead of going in as their names.
  void FilesDropped(const QStringList& files);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QWidget* gutter_;
  QMap<QString, QList<QTextEdit::ExtraSelection>> highlights_;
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
