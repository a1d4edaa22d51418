// Lorvane: the desktop program.
#include <QApplication>
#include <QScreen>

#include "MDIFrame.h"
#include "QtAskUser.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quorvel");
  QApplication::setOrganizationName("Quorvel");
  quorvel::TQtAskUser ask;
  quorvel::TFrameForm frame(ask);
  ask.SetParent(&frame);
  // Without a window manager (Xvfb) maximising does nothing: fill the screen first.
  frame.setGeometry(frame.screen()->availableGeometry());
  frame.showMaximized();
  return app.exec();
}
