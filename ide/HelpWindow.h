#pragma once
#include <QString>

namespace quorvel {

// The manual's path: beside the program (a build), else in ../share/doc/quorvel/ (an installed
// program); the first of the two when neither holds it.
QString FindManual(const QString& programDirectory);

}  // namespace quorvel
