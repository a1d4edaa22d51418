#include "BuildDistributionUnit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "core/UiTexts.h"
#include "RControl.h"
#include "compiled/CompiledFile.h"
#include "core/AskUser.h"

namespace quorvel {

TBuildDistributionFile::TBuildDistributionFile(TAskUser& ask, TRunBox& console)
    : QDialog(&console), ask_(ask), console_(console) {
  setObjectName("BuildDistributionFile");
  setWindowTitle(UiText(Ui::DistributionCaption));
  setModal(true);
  QFont tahoma("Tahoma");
  setFont(tahoma);

  memo_ = new QPlainTextEdit;
  memo_->setObjectName("Memo1");
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QStringList lines{"", ""};
  for (Ui m : {Ui::DistributionExplained1, Ui::DistributionExplained2}) lines << UiText(m);
  lines << "";
  for (Ui m : {Ui::DistributionExplained3, Ui::DistributionExplained4}) lines << UiText(m);
  lines << "" << UiText(Ui::DistributionExplained5) << "" << "";
  memo_->setPlainText(lines.join('\n'));

  build_ = new QPushButton("&Build Distribution File");
  build_->setObjectName("BuildDistributionFileButton");
  auto* close = new QPushButton("&Close");
  connect(build_, &QPushButton::clicked, this, &TBuildDistributionFile::BuildDistributionFile);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(build_);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo_, 1);
  layout->addLayout(buttons);
  resize(620, 260);
}

// Only the last extension is exchanged: "a.b.txt" becomes "a.b.Prolog", and "a.b" becomes
// "a.Prolog".
std::string TBuildDistributionFile::DistributionName(const std::string& chosen) {
  return std::filesystem::path(chosen).replace_extension(".Prolog").string();
}

void TBuildDistributionFile::BuildDistributionFile() {
  TEngine* engine = console_.Model().engine();
  if (!engine || console_.Tree()->topLevelItemCount() == 0 || console_.List()->rowCount() == 0) {
    ask_.ShowInformation(UiText(Ui::NothingLoaded));
    return;
  }
  TAskUser::FileChoice choice;
  choice.title = UiText(Ui::DistributionDialogTitle);
  choice.filter = UiText(Ui::DistributionFilter);
  choice.fileName = UiText(Ui::DistributionUntitled);
  choice.defaultSuffix = "Prolog";
  if (!ask_.ChooseSaveFile(choice)) return;
  const std::string target = DistributionName(choice.fileName);
  std::string reason;
  if (!WriteCompiledFile(*engine, target, reason)) {
    if (!reason.empty()) ask_.ShowError(target + ": " + reason);
    ask_.ShowInformation(UiText(Ui::CanNotMakeDistribution));
    return;
  }
  if (!showingSuccess_) explanation_ = memo_->toPlainText();
  showingSuccess_ = true;
  memo_->setPlainText("\n" + QString(UiText(Ui::DistributionBuilt)) + "\n     " + QString::fromStdString(target));
}

void TBuildDistributionFile::RestoreExplanation() {
  if (!showingSuccess_) return;
  showingSuccess_ = false;
  memo_->setPlainText(explanation_);
}

bool TBuildDistributionFile::event(QEvent* event) {
  // RestoreExplanation does nothing unless a success message is showing, so these frequent events
  // need no further test here.
  if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide) RestoreExplanation();
  return QDialog::event(event);
}

}  // namespace quorvel
