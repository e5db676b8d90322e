#pragma once
// Reads "panic.log" back into its records, checking every byte against the
// two record forms; a file that is not an exact sequence of whole records
// fails the parse.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessmar::infra::panic::testing {

struct Record {
  std::string kind;  // "PANIC" or "FRONTEND ERROR"
  std::string stamp;
  std::string location;  // panic records
  std::string message;   // panic records
  std::vector<std::string> frames;  // panic records
  std::string text;      // front-end error records
};

inline bool is_stamp(std::string_view s) {
  static constexpr std::string_view shape = "dddd-dd-dd dd:dd:dd.ddd";
  if (s.size() != shape.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool digit = s[i] >= '0' && s[i] <= '9';
    if (shape[i] == 'd' ? !digit : s[i] != shape[i]) return false;
  }
  return true;
}

// " 0# …", "12# …"
inline bool is_frame(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  const std::size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  return i > digits && line.substr(i, 2) == "# ";
}

// Takes one line (without its line feed) off the front of `rest`.
inline std::optional<std::string_view> take_line(std::string_view& rest) {
  const auto end = rest.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  auto line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return line;
}

inline std::optional<std::string_view> after(std::string_view line, std::string_view prefix) {
  if (!line.starts_with(prefix)) return std::nullopt;
  return line.substr(prefix.size());
}

// Front-end error texts must not contain "\n\n=== " for this parse to split them.
inline std::optional<std::vector<Record>> parse_records(std::string_view rest) {
  std::vector<Record> out;
  while (!rest.empty()) {
    auto blank = take_line(rest);
    if (!blank || !blank->empty()) return std::nullopt;
    auto head = take_line(rest);
    if (!head) return std::nullopt;
    Record r;
    if (auto p = after(*head, "=== PANIC at ")) {
      r.kind = "PANIC";
      if (!p->ends_with(" ===")) return std::nullopt;
      r.stamp = std::string(p->substr(0, p->size() - 4));
      auto loc = take_line(rest);
      auto msg = take_line(rest);
      auto bt = take_line(rest);
      if (!loc || !msg || !bt || *bt != "Backtrace:") return std::nullopt;
      auto l = after(*loc, "Location: ");
      auto m = after(*msg, "Message: ");
      if (!l || !m) return std::nullopt;
      r.location = std::string(*l);
      r.message = std::string(*m);
      for (;;) {
        auto line = take_line(rest);
        if (!line) return std::nullopt;
        if (line->empty()) break;  // the line feed after the trace
        if (!is_frame(*line)) return std::nullopt;
        r.frames.emplace_back(*line);
      }
    } else if (auto f = after(*head, "=== FRONTEND ERROR at ")) {
      r.kind = "FRONTEND ERROR";
      if (!f->ends_with(" ===")) return std::nullopt;
      r.stamp = std::string(f->substr(0, f->size() - 4));
      const auto next = rest.find("\n\n=== ");
      const auto end = next == std::string_view::npos ? rest.size() - 1 : next;
      if (rest.empty() || rest[end] != '\n') return std::nullopt;
      r.text = std::string(rest.substr(0, end));
      rest.remove_prefix(end + 1);
    } else {
      return std::nullopt;
    }
    if (!is_stamp(r.stamp)) return std::nullopt;
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace tessmar::infra::panic::testing
