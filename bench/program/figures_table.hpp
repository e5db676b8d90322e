#pragma once
// The bench's table: one row a figure, the program's value beside its goal
// and the peer's value measured in the same run, with both ratios. Rows are
// added in the order they are measured; print() writes the table.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace tessmar::bench::program {

struct Row {
  std::string figure{};                     // what is measured, with its unit
  std::optional<double> value{};            // the program's; nothing when it could not be measured
  double goal = 0;                          // the value must stay below it
  std::optional<double> peer{};             // the peer's value, when there is one
  std::string peer_name{};                  // what the peer is ("picom --inactive-dim", "gdbus call")
  std::optional<double> peer_goal_ratio{};  // value / peer must stay at or below it, when set
  std::string load{};                       // the machine's load while it was measured
  std::string note{};                       // where the value comes from (per process, per thread)
  int decimals = 3;

  bool met() const {
    if (!value) return false;
    if (*value >= goal) return false;
    if (peer_goal_ratio && peer && *peer > 0 && *value / *peer > *peer_goal_ratio) return false;
    return true;
  }
};

class Table {
 public:
  explicit Table(std::string title) : title_(std::move(title)) {}

  Row& add(Row row) {
    rows_.push_back(std::move(row));
    return rows_.back();
  }

  bool all_met() const {
    for (const auto& r : rows_)
      if (!r.met()) return false;
    return true;
  }

  void print() const {
    std::printf("\n%s\n", title_.c_str());
    std::printf("%-52s %10s %10s %8s  %-28s %8s  %-7s %s\n", "figure", "tessmar", "goal", "x goal", "peer", "x peer",
                "", "load");
    for (const auto& r : rows_) {
      const std::string value = r.value ? fmt::format("{:.{}f}", *r.value, r.decimals) : "n/a";
      const std::string goal = fmt::format("< {:.{}f}", r.goal, r.decimals);
      const std::string of_goal = r.value && r.goal > 0 ? fmt::format("{:.2f}", *r.value / r.goal) : "";
      std::string peer;
      std::string of_peer;
      if (r.peer) {
        peer = fmt::format("{:.{}f} {}", *r.peer, r.decimals, r.peer_name);
        if (r.value && *r.peer > 0) of_peer = fmt::format("{:.2f}", *r.value / *r.peer);
        if (r.peer_goal_ratio) of_peer += fmt::format(" (<= {:.0f})", *r.peer_goal_ratio);
      }
      std::printf("%-52s %10s %10s %8s  %-28s %8s  %-7s %s\n", r.figure.c_str(), value.c_str(), goal.c_str(),
                  of_goal.c_str(), peer.c_str(), of_peer.c_str(), r.met() ? "met" : "NOT met", r.load.c_str());
      if (!r.note.empty()) std::printf("    %s\n", r.note.c_str());
    }
    std::fflush(stdout);
  }

 private:
  std::string title_;
  std::vector<Row> rows_;
};

inline double median(std::vector<double> values) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline std::string joined(const std::vector<double>& values, int decimals = 3) {
  std::string out;
  for (double v : values) out += (out.empty() ? "" : " ") + fmt::format("{:.{}f}", v, decimals);
  return out;
}

}  // namespace tessmar::bench::program
