/*
 * Puts the program's questions to the user through Qt's modal message boxes and dialogs,
 * converting between std::string and QString on the way in and out. Each call blocks until the
 * user answers, and a cancelled dialog returns false and leaves the caller's choice or font
 * untouched. Opening and saving share one file dialog routine, which needs the program's filter
 * text rewritten in Qt's form first. Printing and page setup share one printer object, so what is
 * set in one dialog is still there in the other.
 */
#include "QtAskUser.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>
#include <QTextDocument>

namespace quorvel {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Built on the first call and kept until the program ends, so page setup carries over to later
// printing.
QPrinter& SharedPrinter() {
  static QPrinter printer;
  return printer;
}
}  // namespace

void TQtAskUser::ShowError(const std::string& message) {
  QMessageBox::critical(parent_, QApplication::applicationName(), Q(message), QMessageBox::Ok);
}

void TQtAskUser::ShowInformation(const std::string& message) {
  QMessageBox::information(parent_, QApplication::applicationName(), Q(message), QMessageBox::Ok);
}

bool TQtAskUser::Confirm(const std::string& question) {
  return QMessageBox::question(parent_, QApplication::applicationName(), Q(question),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

TAskUser::Answer TQtAskUser::AskYesNoCancel(const std::string& question) {
  switch (QMessageBox::question(parent_, QApplication::applicationName(), Q(question),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    default: return Cancel;
  }
}

// Parts are read in pairs of description and pattern; a last part without a partner is dropped.
// For example "*.txt|*.txt" becomes "*.txt (*.txt)", and a pattern "*.a;*.b" becomes "*.a *.b",
// since Qt separates patterns by spaces.
QString TQtAskUser::QtFilter(const std::string& filter) {
  QStringList parts = Q(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    QString pattern = parts[i + 1].trimmed().replace(';', ' ');
    out << (description.contains("(" + pattern + ")") ? description : description + " (" + pattern + ")");
  }
  return out.join(";;");
}

bool TQtAskUser::ChooseFile(FileChoice& choice, bool save) {
  QFileDialog dialog(parent_, Q(choice.title), Q(choice.directory));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Open accepts new names too: the program then offers to create the file.
  dialog.setFileMode(QFileDialog::AnyFile);
  QStringList filters = QtFilter(choice.filter).split(";;");
  dialog.setNameFilters(filters);
  // filterIndex counts from 1; a value outside the list leaves Qt's own first choice.
  if (choice.filterIndex >= 1 && choice.filterIndex <= filters.size())
    dialog.selectNameFilter(filters[choice.filterIndex - 1]);
  if (!choice.defaultSuffix.empty()) dialog.setDefaultSuffix(Q(choice.defaultSuffix));
  // A name with a '*' is a pattern, not a file, so it is not preselected.
  if (!choice.fileName.empty() && choice.fileName.find('*') == std::string::npos) dialog.selectFile(Q(choice.fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  choice.fileName = dialog.selectedFiles().first().toStdString();
  // indexOf gives -1 for a filter that is not in the list, which turns into index 0.
  choice.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return true;
}

bool TQtAskUser::ChooseOpenFile(FileChoice& choice) { return ChooseFile(choice, false); }

bool TQtAskUser::ChooseSaveFile(FileChoice& choice) { return ChooseFile(choice, true); }

bool TQtAskUser::PrintLines(const std::string& title, const std::vector<std::string>& lines) {
  QPrinter& printer = SharedPrinter();
  QPrintDialog dialog(&printer, parent_);
  if (dialog.exec() != QDialog::Accepted) return false;
  QStringList text;
  for (const auto& line : lines) text << Q(line);
  QTextDocument document;
  document.setDefaultFont(QFont("Courier New", 10));
  document.setPlainText(text.join('\n'));
  document.setMetaInformation(QTextDocument::DocumentTitle, Q(title));
  printer.setDocName(Q(title));
  document.print(&printer);
  return true;
}

bool TQtAskUser::ChooseFont(std::string& font) {
  QFont start;
  // A text that QFont cannot parse makes the dialog start from Courier New 10.
  if (!start.fromString(Q(font))) start = QFont("Courier New", 10);
  bool ok = false;
  QFont chosen = QFontDialog::getFont(&ok, start, parent_, "Font");
  if (ok) font = chosen.toString().toStdString();
  return ok;
}

bool TQtAskUser::PrintSetup() {
  QPageSetupDialog dialog(&SharedPrinter(), parent_);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace quorvel
