#include "CodeEditor.h"
#include "MDIFrame.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>

namespace quorvel {

namespace {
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
}

int TCodeEditor::GutterWidth() const {
  int digits = QString::number(qMax(1, blockCount())).size();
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
      int end = closeQuote(i + 1, c);
      if (end < 0) {
        setFormat(i, n - i, quoted_);
        setCurrentBlockState(c == '\'' ? InSingle : InDouble);
        return;
      }
      setFormat(i, end - i, quoted_);
      i = end;
    } else if (c.isUpper() || c == '_') {
      int start = i;
      while (i < n && (text[i].isLetterOrNumber() || text[i] == '_')) ++i;
      setFormat(start, i - start, variable_);
    } else if (c.isLetter()) {
      while (i < n && (text[i].isLetterOrNumber() || text[i] == '_')) ++i;
    } else if (c.isDigit()) {
      int start = i;
      while (i < n && (text[i].isDigit() || (text[i] == '.' && i + 1 < n && text[i + 1].isDigit()))) ++i;
      setFormat(start, i - start, number_);
    } else if (c == ':' && i + 1 < n && text[i + 1] == '-') {
      setFormat(i, 2, neck_);
      i += 2;
    } else if (IsSymbolChar(c) || c == ',' || c == ';' || c == '!' || c == '|') {
      int start = i;
      while (i < n && IsSymbolChar(text[i])) ++i;
      if (i == start) ++i;
      setFormat(start, i - start, operator_);
    } else {
      ++i;
    }
  }
}

}  // namespace quorvel
