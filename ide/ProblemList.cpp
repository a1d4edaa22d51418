/*
 * Shows build problems as a flat table and reports the activated row through the Open callback.
 * Show keeps its own copy of the problems and adds one top-level item for each, so a row number is
 * also the index into problems_.
 */
#include "ProblemList.h"

#include <QFileInfo>
#include <QHeaderView>

namespace quorvel {

TProblemList::TProblemList(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("Problems");
  setHeaderLabels({"Problem", "File", "Line", "Column"});
  setRootIsDecorated(false);
  header()->setStretchLastSection(false);
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    int row = indexOfTopLevelItem(item);
    // The index is valid only while rows keep the order in which Show added them; sorting the
    // widget would break that. Without an Open callback, activation does nothing.
    if (Open && row >= 0) Open(problems_[row]);
  });
}

void TProblemList::Show(const std::vector<BuildProblem>& problems) {
  problems_ = problems;
  clear();
  for (const auto& p : problems_) {
    auto* item = new QTreeWidgetItem(this, {QString::fromStdString(p.text),
                                            QFileInfo(QString::fromStdString(p.file)).fileName(),
                                            p.line ? QString::number(p.line) : QString(),
                                            p.column ? QString::number(p.column) : QString()});
    // The cell holds only the file name, so the tooltip tells apart files of the same name in
    // different folders.
    item->setToolTip(1, QString::fromStdString(p.file));
  }
  for (int c = 0; c < columnCount(); ++c) resizeColumnToContents(c);
}

}  // namespace quorvel
