/*
 * Declares a dialog that collects search texts and options and leaves the searching to whoever
 * handles its signals.
 */
#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quorvel {

// The editor's non-modal find dialog, or with `replacing` its find-and-replace dialog:
// searching downwards, match case preset on.
class TFindDialog : public QDialog {
  Q_OBJECT
 public:
  // Sent with Triggered to tell which button was pressed; the plain find dialog only sends
  // FindNextAction.
  enum Action { FindNextAction, ReplaceAction, ReplaceAllAction };

  TFindDialog(bool replacing, QWidget* parent);

  QString FindText() const;
  void SetFindText(const QString& text);
  QString ReplaceText() const;
  void SetReplaceText(const QString& text);
  bool MatchCase() const;
  bool WholeWord() const;
  void SetOptions(bool matchCase, bool wholeWord);

  QPushButton* FindButton() const { return findButton_; }
  // Null in the plain find dialog, as is ReplaceAllButton().
  QPushButton* ReplaceButton() const { return replaceButton_; }
  QPushButton* ReplaceAllButton() const { return replaceAllButton_; }

 signals:
  // The dialog stays open after this signal; closing it is left to the receiver.
  void Triggered(quorvel::TFindDialog::Action action);
  void Shown();
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QLineEdit* findText_;
  // Created only when replacing, like the two replace buttons, so it must be tested before use.
  QLineEdit* replaceText_ = nullptr;
  QCheckBox* matchCase_;
  QCheckBox* wholeWord_;
  QPushButton* findButton_;
  QPushButton* replaceButton_ = nullptr;
  QPushButton* replaceAllButton_ = nullptr;
};

}  // namespace quorvel
