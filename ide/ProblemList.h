#pragma once
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "core/BuildProblems.h"

namespace quorvel {

// A build's problems, one row each with its file, line and column; a double-click opens the place.
class TProblemList : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TProblemList(QWidget* parent = nullptr);
  void Show(const std::vector<BuildProblem>& problems);
  const BuildProblem& Problem(int row) const { return problems_.at(row); }
  std::function<void(const BuildProblem&)> Open;

 private:
  std::vector<BuildProblem> problems_;
};

}  // namespace quorvel
