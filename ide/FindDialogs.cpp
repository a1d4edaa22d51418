/*
 * Builds the find dialog and its replace variant from one constructor, and turns button clicks
 * into the Triggered signal without searching anything itself. Its owner reads the texts and
 * options through the accessors when Triggered arrives. Shown and Closed follow the show and hide
 * events, so the owner learns of each change of visibility whichever way it came about.
 */
#include "FindDialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

TFindDialog::TFindDialog(bool replacing, QWidget* parent) : QDialog(parent) {
  setWindowTitle(replacing ? "Replace" : "Find");
  setModal(false);
  auto* grid = new QGridLayout(this);
  findText_ = new QLineEdit;
  auto* findLabel = new QLabel("Fi&nd what:");
  findLabel->setBuddy(findText_);
  grid->addWidget(findLabel, 0, 0);
  grid->addWidget(findText_, 0, 1);
  // Counts the grid rows in use, so the later widgets move down when the replace field is present:
  // the final value is 3 for find and 4 for replace.
  int row = 1;
  if (replacing) {
    replaceText_ = new QLineEdit;
    auto* replaceLabel = new QLabel("Re&place with:");
    replaceLabel->setBuddy(replaceText_);
    grid->addWidget(replaceLabel, row, 0);
    grid->addWidget(replaceText_, row++, 1);
  }
  wholeWord_ = new QCheckBox("Match &whole word only");
  matchCase_ = new QCheckBox("Match &case");
  matchCase_->setChecked(true);
  grid->addWidget(wholeWord_, row++, 0, 1, 2);
  grid->addWidget(matchCase_, row++, 0, 1, 2);

  auto* buttons = new QVBoxLayout;
  findButton_ = new QPushButton("&Find Next");
  findButton_->setDefault(true);
  buttons->addWidget(findButton_);
  connect(findButton_, &QPushButton::clicked, this, [this] { emit Triggered(FindNextAction); });
  if (replacing) {
    replaceButton_ = new QPushButton("&Replace");
    replaceAllButton_ = new QPushButton("Replace &All");
    buttons->addWidget(replaceButton_);
    buttons->addWidget(replaceAllButton_);
    connect(replaceButton_, &QPushButton::clicked, this, [this] { emit Triggered(ReplaceAction); });
    connect(replaceAllButton_, &QPushButton::clicked, this, [this] { emit Triggered(ReplaceAllAction); });
  }
  auto* cancel = new QPushButton("Cancel");
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
  buttons->addWidget(cancel);
  buttons->addStretch();
  // The button column spans all the rows counted so far, so it must be added after the last row++.
  grid->addLayout(buttons, 0, 2, row, 1);
}

QString TFindDialog::FindText() const { return findText_->text(); }
void TFindDialog::SetFindText(const QString& text) { findText_->setText(text); }
// The plain find dialog has no replace field; it reports an empty text, and SetReplaceText does
// nothing.
QString TFindDialog::ReplaceText() const { return replaceText_ ? replaceText_->text() : QString(); }
void TFindDialog::SetReplaceText(const QString& text) {
  if (replaceText_) replaceText_->setText(text);
}
bool TFindDialog::MatchCase() const { return matchCase_->isChecked(); }
bool TFindDialog::WholeWord() const { return wholeWord_->isChecked(); }
void TFindDialog::SetOptions(bool matchCase, bool wholeWord) {
  matchCase_->setChecked(matchCase);
  wholeWord_->setChecked(wholeWord);
}

void TFindDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Selecting the old text lets the user type a new one straight over it.
  findText_->setFocus();
  findText_->selectAll();
  emit Shown();
}

void TFindDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  emit Closed();
}

}  // namespace quorvel
