#include "HelpWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quorvel {

QString FindManual(const QString& programDirectory) {
  const QDir dir(programDirectory);
  const QString beside = dir.filePath("manual.html");
  const QString installed = QDir::cleanPath(dir.filePath(QUORVEL_DOC_FROM_BIN "/manual.html"));
  if (QFileInfo::exists(beside) || !QFileInfo::exists(installed)) return beside;
  return installed;
}

TManualWindow::TManualWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("ManualWindow");
  setWindowTitle("Quorvel Manual");
  browser_ = new QTextBrowser;
  browser_->setObjectName("ManualPage");
  browser_->setOpenExternalLinks(true);
  contents_ = new QTreeWidget;
  contents_->setObjectName("ManualContents");
  contents_->setHeaderHidden(true);
  search_ = new QLineEdit;
  search_->setObjectName("ManualSearch");
  search_->setPlaceholderText("Search in this page");
  search_->setClearButtonEnabled(true);
  searchResult_ = new QLabel;

  auto* back = new QToolButton;
  back->setObjectName("ManualBack");
  back->setText("Back");
  back->setIcon(QIcon::fromTheme("go-previous"));
  back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  back->setShortcut(QKeySequence::Back);
  back->setEnabled(false);
  connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
  auto* home = new QToolButton;
  home->setText("Contents");
  home->setIcon(QIcon::fromTheme("go-home"));
  home->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(home, &QToolButton::clicked, browser_, &QTextBrowser::home);
  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(back);
  searchRow->addWidget(home);
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(searchResult_);
  auto* split = new QSplitter(Qt::Horizontal);
  split->addWidget(contents_);
  split->addWidget(browser_);
  split->setStretchFactor(1, 1);
  split->setSizes({220, 680});
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(searchRow);
  layout->addWidget(split, 1);
  resize(960, 700);

  connect(browser_, &QTextBrowser::sourceChanged, this, &TManualWindow::FillContents);
  connect(contents_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { ShowBlock(item->data(0, Qt::UserRole).toInt()); });
  connect(contents_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { ShowBlock(item->data(0, Qt::UserRole).toInt()); });
  connect(search_, &QLineEdit::returnPressed, this, [this] { FindInPage(search_->text()); });
  connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
    search_->setFocus(Qt::ShortcutFocusReason);
    search_->selectAll();
  });
  connect(new QShortcut(QKeySequence::FindNext, this), &QShortcut::activated, this,
          [this] { FindInPage(search_->text()); });
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
}

bool TManualWindow::Open(const QString& path) {
  if (!QFileInfo(path).isReadable()) return false;
  const QUrl url = QUrl::fromLocalFile(path);
  if (browser_->source() != url) browser_->setSource(url);
  return !browser_->document()->isEmpty();
}

void TManualWindow::ShowOver(QWidget* over) {
  if (over && parentWidget() != over) {
    const QRect place = geometry();
    setParent(over, Qt::Window);
    setGeometry(place);
  }
  show();
  raise();
  activateWindow();
}

void TManualWindow::FillContents() {
  contents_->clear();
  QTreeWidgetItem* section = nullptr;
  for (QTextBlock b = browser_->document()->begin(); b.isValid(); b = b.next()) {
    const int level = b.blockFormat().headingLevel();
    if (level < 1 || level > 3 || b.text().trimmed().isEmpty()) continue;
    QTreeWidgetItem* item = level <= 2 || !section ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(section);
    if (level <= 2) section = item;
    item->setText(0, b.text().trimmed());
    item->setData(0, Qt::UserRole, b.position());
  }
  contents_->expandAll();
}

void TManualWindow::ShowBlock(int position) {
  QTextCursor cursor(browser_->document());
  cursor.setPosition(position);
  browser_->setTextCursor(cursor);
  // The heading at the top of the page, not just somewhere in view.
  const QRect at = browser_->cursorRect(cursor);
  QScrollBar* bar = browser_->verticalScrollBar();
  bar->setValue(bar->value() + at.top());
}

bool TManualWindow::FindInPage(const QString& text) {
  if (text.isEmpty()) {
    searchResult_->clear();
    return false;
  }
  bool found = browser_->find(text);
  if (!found) {
    QTextCursor start(browser_->document());
    browser_->setTextCursor(start);
    found = browser_->find(text);
  }
  searchResult_->setText(found ? QString() : QString("\"%1\" is not in this page").arg(text));
  return found;
}

bool TManualWindow::ShowEntry(const QString& name) {
  if (name.isEmpty()) return false;
  QTextDocument* doc = browser_->document();
  // Entries are the first cells of the built-ins' tables: the name as a whole word in a code span.
  QTextCursor from(doc);
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    if (b.blockFormat().headingLevel() == 2 && b.text().contains("Built-in predicates")) {
      from = QTextCursor(b);
      break;
    }
  QTextCursor hit = doc->find(name, from, QTextDocument::FindWholeWords);
  auto isCode = [](const QTextCharFormat& f) {
    const QString families = f.fontFamilies().toStringList().join(',');
    return f.fontFixedPitch() || families.contains("mono", Qt::CaseInsensitive) ||
           families.contains("courier", Qt::CaseInsensitive);
  };
  while (!hit.isNull() && !isCode(hit.charFormat()))
    hit = doc->find(name, hit, QTextDocument::FindWholeWords);
  if (hit.isNull()) return false;
  ShowBlock(hit.block().position());
  browser_->setTextCursor(hit);
  return true;
}

}  // namespace quorvel
