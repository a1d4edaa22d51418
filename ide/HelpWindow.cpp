#include "HelpWindow.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel {

QString FindManual(const QString& programDirectory) {
  const QDir dir(programDirectory);
  const QString beside = dir.filePath("manual.html");
  const QString installed = QDir::cleanPath(dir.filePath("../share/doc/quorvel/manual.html"));
  if (QFileInfo::exists(beside) || !QFileInfo::exists(installed)) return beside;
  return installed;
}

}  // namespace quorvel
