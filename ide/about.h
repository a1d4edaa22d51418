#pragma once
#include <QDialog>

namespace quorvel {

// The About box: the product's name and version.
class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent);
};

}  // namespace quorvel
