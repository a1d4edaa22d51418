// Lorvane: the desktop program.
#include <QApplication>

#include "MDIFrame.h"
#include "QtAskUser.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quorvel");
  QApplication::setOrganizationName("Quorvel");
  quorvel::TQtAskUser ask;
  quorvel::TFrameForm frame(ask);
  ask.SetParent(&frame);
  frame.showMaximized();
  return app.exec();
}
