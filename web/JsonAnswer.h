#pragma once
#include <string>
#include <vector>

namespace quorvel {

// The JSON form of one request's answer: solutions (a page of them when paged),
// the printout of the whole run, or an error with its kind.
class TJsonAnswer {
 public:
  // Solutions before `offset` are skipped; at most `limit` are kept (negative: no limit).
  void Begin(int offset, int limit);
  // A solution's bindings, each "Name = value" as the console writes it.
  void Solution(const std::vector<std::string>& bindings, const std::string& printout);
  void AddPrintout(const std::string& printout);
  int Solutions() const { return solutions_; }
  const std::string& Printout() const { return printout_; }

  std::string Body(double milliseconds) const;
  // kind: "syntax", "time_limit", "file", "request" or "run".
  static std::string ErrorBody(const std::string& kind, const std::string& message, const std::string& printout = "");

 private:
  int offset_ = 0, limit_ = -1;
  int solutions_ = 0;
  bool more_ = false;
  std::vector<std::vector<std::string>> kept_;
  std::string printout_;
};

}  // namespace quorvel
