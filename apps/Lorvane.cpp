// Lorvane: the desktop program.
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "MDIFrame.h"
#include "QtAskUser.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quorvel");
  QApplication::setOrganizationName("Quorvel");
  QApplication::setDesktopFileName("lorvane");  // the menu entry a Wayland desktop matches the windows to
  quorvel::TQtAskUser ask;
  quorvel::TFrameForm frame(ask);
  ask.SetParent(&frame);
  // Without a window manager (Xvfb) maximising does nothing: fill the screen first.
  frame.setGeometry(frame.screen()->availableGeometry());
  frame.showMaximized();
  // Files and projects named on the command line open once the window is up.
  const QStringList given = app.arguments().mid(1);
  QTimer::singleShot(0, &frame, [&frame, given] { frame.OpenGiven(given); });
  return app.exec();
}
