#include "JsonAnswer.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace quorvel {

namespace {
using Json = nlohmann::ordered_json;

// Bytes that are not UTF-8 (a program's own text may hold any) become U+FFFD.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }
}  // namespace

void TJsonAnswer::Begin(int offset, int limit) {
  *this = TJsonAnswer{};
  offset_ = offset;
  limit_ = limit;
}

void TJsonAnswer::Solution(const std::vector<std::string>& bindings, const std::string& printout) {
  printout_ += printout;
  const int index = solutions_++;
  if (index < offset_) return;
  if (limit_ >= 0 && static_cast<int>(kept_.size()) >= limit_) {
    more_ = true;
    return;
  }
  kept_.push_back(bindings);
}

void TJsonAnswer::AddPrintout(const std::string& printout) { printout_ += printout; }

std::string TJsonAnswer::Body(double milliseconds) const {
  Json answers = Json::array();
  for (const std::vector<std::string>& bindings : kept_) {
    Json answer = Json::object();
    for (const std::string& line : bindings) {
      const size_t eq = line.find(" = ");
      if (eq == std::string::npos) continue;
      answer[line.substr(0, eq)] = line.substr(eq + 3);
    }
    answers.push_back(std::move(answer));
  }
  Json body;
  body["ok"] = solutions_ > 0;
  body["answers"] = std::move(answers);
  body["printout"] = printout_;
  body["total"] = kept_.size();
  body["more"] = more_;
  body["time_ms"] = std::round(milliseconds * 1000) / 1000;
  return Dump(body);
}

std::string TJsonAnswer::ErrorBody(const std::string& kind, const std::string& message, const std::string& printout) {
  Json body;
  body["ok"] = false;
  body["error"] = {{"message", message}, {"kind", kind}};
  if (!printout.empty()) body["printout"] = printout;
  return Dump(body);
}

}  // namespace quorvel
