/*
 * Turns shortcut text into an Accelerator and back into one canonical spelling. The parser cuts
 * the text at each "+", tries every part first as a modifier and then as a key, and returns an
 * error at the first part that does not fit. Alternative spellings are folded on the way in, so
 * "cmd+esc" and "Super+Escape" give equal values and both print as "Super+Escape".
 */
#include "platform/shortcuts/accelerator.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include <fmt/format.h>

namespace tessmar::platform::shortcuts {
namespace {

// Takes each character as unsigned char because std::tolower is undefined for negative values,
// which a plain char may hold.
std::string lower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Named keys: the accepted spellings (lower case) and the canonical name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kNamedKeys{{
    {"plus", "Plus"},     {"space", "Space"},       {"return", "Return"}, {"enter", "Return"},
    {"tab", "Tab"},       {"escape", "Escape"},     {"esc", "Escape"},    {"backspace", "Backspace"},
    {"delete", "Delete"}, {"insert", "Insert"},     {"home", "Home"},     {"end", "End"},
    {"pageup", "PageUp"}, {"pagedown", "PageDown"}, {"up", "Up"},         {"down", "Down"},
    {"left", "Left"},     {"right", "Right"},       {"del", "Delete"},    {"ins", "Insert"},
}};

// "+" is absent because it separates the parts; that key is written "Plus".
constexpr std::string_view kPunctuation = ",./;'[]\\-=`";

// Gives the canonical name, or nothing for an unknown key. A single character is settled in the
// first branch, so "f" is the letter F and never a function key.
std::optional<std::string> key_name(std::string_view part) {
  if (part.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(part[0]);
    if (std::isalpha(c)) return std::string(1, static_cast<char>(std::toupper(c)));
    if (std::isdigit(c) || kPunctuation.find(part[0]) != std::string_view::npos) return std::string(part);
    return std::nullopt;
  }
  const std::string l = lower(part);
  for (const auto& [spelling, name] : kNamedKeys) {
    if (l == spelling) return std::string(name);
  }
  // A leading zero is refused, so "F05" does not become a second spelling of "F5".
  if (l.size() >= 2 && l[0] == 'f' &&
      std::all_of(l.begin() + 1, l.end(), [](unsigned char c) { return std::isdigit(c); }) && l[1] != '0') {
    const int n = std::stoi(l.substr(1));
    if (n >= 1 && n <= 24) return "F" + std::to_string(n);
  }
  return std::nullopt;
}

// Points into `a`, so the caller can both see whether the modifier was already named and set it;
// null means the part is no modifier.
bool* modifier_flag(Accelerator& a, std::string_view part) {
  const std::string l = lower(part);
  if (l == "control" || l == "ctrl") return &a.control;
  if (l == "alt" || l == "option") return &a.alt;
  if (l == "shift") return &a.shift;
  if (l == "super" || l == "command" || l == "cmd" || l == "meta") return &a.super;
  return nullptr;
}

}  // namespace

bool Accelerator::is_function_key() const {
  // The length test keeps the letter key "F" out.
  return key.size() >= 2 && key[0] == 'F' && std::isdigit(static_cast<unsigned char>(key[1]));
}

std::string Accelerator::text() const {
  std::string out;
  if (control) out += "Control+";
  if (alt) out += "Alt+";
  if (shift) out += "Shift+";
  if (super) out += "Super+";
  return out + key;
}

Result<Accelerator> parse_accelerator(std::string_view text) {
  if (text.empty()) return fail("the shortcut is empty");
  Accelerator a;
  std::size_t start = 0;
  bool have_key = false;
  while (true) {
    const std::size_t plus = text.find('+', start);
    const std::string_view part =
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    // Also catches a trailing "+": for "Ctrl+" the last part starts at the end of the text and is
    // empty.
    if (part.empty())
      return fail(fmt::format("the shortcut '{}' has an empty part (write \"Plus\" for the + key)", text));
    // Checked before the part is looked at, so the key must come last: "T+Ctrl" fails here too.
    if (have_key) return fail(fmt::format("the shortcut '{}' has more than one key", text));
    if (bool* flag = modifier_flag(a, part)) {
      // Compares flags, not spellings, so "Ctrl+Control" is a repeat.
      if (*flag) return fail(fmt::format("the shortcut '{}' names the modifier '{}' twice", text, part));
      *flag = true;
    } else if (auto key = key_name(part)) {
      a.key = std::move(*key);
      have_key = true;
    } else {
      return fail(fmt::format("the shortcut '{}' has an unknown key '{}'", text, part));
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Reached when the text held modifiers only, as in "Ctrl+Alt".
  if (!have_key) return fail(fmt::format("the shortcut '{}' has no key", text));
  return a;
}

}  // namespace tessmar::platform::shortcuts
