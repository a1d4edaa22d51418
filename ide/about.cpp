/*
 * Builds the About box as a non-modal dialog with a bold product name, a version line and a button
 * that closes it, stacked in one column.
 */
#include "about.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/UiTexts.h"

namespace quorvel {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle(UiText(Ui::AboutCaption));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* product = new QLabel("Quorvel");
  QFont bold = product->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 4);
  product->setFont(bold);
  product->setAlignment(Qt::AlignCenter);
  auto* version = new QLabel("Version 4.3");
  version->setAlignment(Qt::AlignCenter);
  auto* ok = new QPushButton("O&k");
  // close() hides the box; whether it is also deleted depends on the attributes its owner sets.
  connect(ok, &QPushButton::clicked, this, &QDialog::close);
  layout->addWidget(product);
  layout->addWidget(version);
  layout->addWidget(ok, 0, Qt::AlignCenter);
  // As large as its text needs, whatever the font.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace quorvel
