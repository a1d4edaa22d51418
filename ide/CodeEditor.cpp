#include "CodeEditor.h"
#include "MDIFrame.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QTextEdit>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>

namespace quorvel {

namespace {
// A thin child widget: width and painting both come from the editor, because the block geometry it
// needs is protected there.
class Gutter : public QWidget {
 public:
  explicit Gutter(TCodeEditor* editor) : QWidget(editor), editor_(editor) {}
  QSize sizeHint() const override { return QSize(editor_->GutterWidth(), 0); }

 protected:
  void paintEvent(QPaintEvent* event) override { editor_->PaintGutter(event); }

 private:
  TCodeEditor* editor_;
};

bool IsSymbolChar(QChar c) { return QStringLiteral("+-*/\\^<>=~:.?@#&$").contains(c); }
}  // namespace

TCodeEditor::TCodeEditor(QWidget* parent) : QPlainTextEdit(parent), gutter_(new Gutter(this)) {
  connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(GutterWidth(), 0, 0, 0); });
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
    if (dy) gutter_->scroll(0, dy);
    else gutter_->update(0, rect.y(), gutter_->width(), rect.height());
  });
  setViewportMargins(GutterWidth(), 0, 0, 0);
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TCodeEditor::MatchBrackets);
}

void TCodeEditor::SetHighlights(const QString& kind, const QList<QTextEdit::ExtraSelection>& selections) {
  highlights_[kind] = selections;
  QList<QTextEdit::ExtraSelection> all;
  for (const auto& list : highlights_) all += list;
  setExtraSelections(all);
}

namespace {
// The position of the bracket that pairs with the one at `at`, or -1; quoted texts and comments are not looked into.
int PartnerBracket(const QString& text, int at) {
  static const QString opening = "([{", closing = ")]}";
  const QChar c = text[at];
  const bool forward = opening.contains(c);
  const QChar partner = forward ? closing[opening.indexOf(c)] : opening[closing.indexOf(c)];
  int depth = 0;
  // Bounded: a bracket in a long file looks no further than a clause could reach.
  const int limit = 20000;
  for (int i = at, steps = 0; i >= 0 && i < text.size() && steps < limit; i += forward ? 1 : -1, ++steps) {
    if (text[i] == c) ++depth;
    else if (text[i] == partner && --depth == 0) return i;
  }
  return -1;
}
}  // namespace

void TCodeEditor::MatchBrackets() {
  QList<QTextEdit::ExtraSelection> found;
  const QString text = document()->toPlainText();
  const int caret = textCursor().position();
  static const QString brackets = "()[]{}";
  int at = -1;
  if (caret < text.size() && brackets.contains(text[caret])) at = caret;
  else if (caret > 0 && brackets.contains(text[caret - 1])) at = caret - 1;
  if (at >= 0) {
    const int partner = PartnerBracket(text, at);
    QTextCharFormat format;
    format.setBackground(partner >= 0 ? QColor(200, 230, 255) : QColor(255, 210, 210));
    for (int p : {at, partner}) {
      if (p < 0) continue;
      QTextEdit::ExtraSelection s;
      s.cursor = QTextCursor(document());
      s.cursor.setPosition(p);
      s.cursor.setPosition(p + 1, QTextCursor::KeepAnchor);
      s.format = format;
      found << s;
    }
  }
  SetHighlights("brackets", found);
}

void TCodeEditor::NewLineKeepingIndent() {
  QTextCursor cursor = textCursor();
  const QString line = cursor.block().text();
  int indent = 0;
  while (indent < line.size() && indent < cursor.positionInBlock() && (line[indent] == ' ' || line[indent] == '\t'))
    ++indent;
  cursor.insertText("\n" + line.left(indent));
  setTextCursor(cursor);
}

void TCodeEditor::keyPressEvent(QKeyEvent* event) {
  const bool listShown = CompletionShown && CompletionShown();
  const int key = event->key();
  if (listShown && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab)) {
    event->ignore();  // the list takes them
    return;
  }
  const bool control = event->modifiers() & Qt::ControlModifier;
  if (((key == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) || (key == Qt::Key_Space && control)) &&
      CompleteWord && CompleteWord())
    return;
  if (key == Qt::Key_Space && control) return;
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    NewLineKeepingIndent();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

int TCodeEditor::GutterWidth() const {
  int digits = QString::number(qMax(1, blockCount())).size();
  // Room for at least three digits, so the text does not shift while a file grows from 9 to 10 or
  // from 99 to 100 lines; at 1000 lines the width becomes 8 pixels plus four digits.
  return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(3, digits);
}

void TCodeEditor::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  QRect inside = contentsRect();
  gutter_->setGeometry(QRect(inside.left(), inside.top(), GutterWidth(), inside.height()));
}

void TCodeEditor::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedFiles(event->mimeData()).isEmpty()) QPlainTextEdit::dragEnterEvent(event);
  else event->acceptProposedAction();
}

void TCodeEditor::dragMoveEvent(QDragMoveEvent* event) {
  if (DroppedFiles(event->mimeData()).isEmpty()) QPlainTextEdit::dragMoveEvent(event);
  else event->acceptProposedAction();
}

void TCodeEditor::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  if (files.isEmpty()) return QPlainTextEdit::dropEvent(event);
  event->acceptProposedAction();
  emit FilesDropped(files);
}

void TCodeEditor::PaintGutter(QPaintEvent* event) {
  QPainter painter(gutter_);
  painter.fillRect(event->rect(), QColor(240, 240, 240));
  painter.setPen(Qt::gray);
  QTextBlock block = firstVisibleBlock();
  // Block geometry is in document coordinates; contentOffset() turns it into viewport coordinates,
  // which the gutter shares vertically.
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  while (block.isValid() && top <= event->rect().bottom()) {
    int bottom = top + qRound(blockBoundingRect(block).height());
    if (block.isVisible() && bottom >= event->rect().top())
      painter.drawText(0, top, gutter_->width() - 4, fontMetrics().height(), Qt::AlignRight,
                       QString::number(block.blockNumber() + 1));
    block = block.next();
    top = bottom;
  }
}

TPrologHighlighter::TPrologHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
  comment_.setForeground(QColor(0, 128, 0));
  comment_.setFontItalic(true);
  quoted_.setForeground(QColor(163, 21, 21));
  variable_.setForeground(QColor(0, 0, 192));
  number_.setForeground(QColor(128, 0, 128));
  operator_.setForeground(QColor(128, 64, 0));
  neck_.setForeground(QColor(192, 0, 0));
  neck_.setFontWeight(QFont::Bold);
}

void TPrologHighlighter::highlightBlock(const QString& text) {
  const int n = static_cast<int>(text.size());
  int i = 0;
  // Qt reports -1 for the block before the first one, which counts here as None.
  int carry = qMax(0, previousBlockState());
  auto closeQuote = [&](int from, QChar quote) {
    int end = text.indexOf(quote, from);
    return end < 0 ? -1 : end + 1;
  };
  if (carry == InComment) {
    int end = text.indexOf("*/");
    if (end < 0) {
      setFormat(0, n, comment_);
      setCurrentBlockState(InComment);
      return;
    }
    setFormat(0, end + 2, comment_);
    i = end + 2;
  } else if (carry == InSingle || carry == InDouble) {
    int end = closeQuote(0, carry == InSingle ? '\'' : '"');
    if (end < 0) {
      setFormat(0, n, quoted_);
      setCurrentBlockState(carry);
      return;
    }
    setFormat(0, end, quoted_);
    i = end;
  }
  // From here on the line counts as closed; only an unclosed comment or quote below sets another
  // state, which makes Qt highlight the following block again.
  setCurrentBlockState(None);
  while (i < n) {
    QChar c = text[i];
    if (c == '%') {
      setFormat(i, n - i, comment_);
      return;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      int end = text.indexOf("*/", i + 2);
      if (end < 0) {
        setFormat(i, n - i, comment_);
        setCurrentBlockState(InComment);
        return;
      }
      setFormat(i, end + 2 - i, comment_);
      i = end + 2;
    } else if (c == '\'' || c == '"') {
      // A doubled quote needs no special case: 'it''s' is coloured as 'it' followed directly by
      // 's', which looks like one text.
      int end = closeQuote(i + 1, c);
      if (end < 0) {
        setFormat(i, n - i, quoted_);
        setCurrentBlockState(c == '\'' ? InSingle : InDouble);
        return;
      }
      setFormat(i, end - i, quoted_);
      i = end;
    } else if (c.isUpper() || c == '_') {
      // The whole word is taken at once; words starting with a lower-case letter are skipped whole
      // too, so the B in fooBar does not start a variable.
      int start = i;
      while (i < n && (text[i].isLetterOrNumber() || text[i] == '_')) ++i;
      setFormat(start, i - start, variable_);
    } else if (c.isLetter()) {
      while (i < n && (text[i].isLetterOrNumber() || text[i] == '_')) ++i;
    } else if (c.isDigit()) {
      // A dot belongs to the number only when a digit follows: "3.14" is one number, while in "X =
      // 3." the final dot is left to the operator branch.
      int start = i;
      while (i < n && (text[i].isDigit() || (text[i] == '.' && i + 1 < n && text[i + 1].isDigit()))) ++i;
      setFormat(start, i - start, number_);
    } else if (c == ':' && i + 1 < n && text[i + 1] == '-') {
      setFormat(i, 2, neck_);
      i += 2;
    } else if (IsSymbolChar(c) || c == ',' || c == ';' || c == '!' || c == '|') {
      int start = i;
      while (i < n && IsSymbolChar(text[i])) ++i;
      // Comma, semicolon, exclamation mark and bar are not symbol characters, so the loop above
      // did not move; without this step the outer loop would never end.
      if (i == start) ++i;
      setFormat(start, i - start, operator_);
    } else {
      ++i;
    }
  }
}

}  // namespace quorvel
