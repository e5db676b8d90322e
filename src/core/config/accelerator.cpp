/*
 * Turns shortcut text such as "ctrl+shift+a" into modifier flags and one canonical key name, and
 * back into text. Parsing splits at each "+" and tries a part first as a modifier, then as a key;
 * the key has to come last. Matching ignores ASCII case, and errors quote the whole shortcut. A
 * separate, looser check looks only for function keys that do not exist.
 */
#include "core/config/accelerator.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

namespace tessmar::core::config {
namespace {

// ASCII only: the names are ASCII, and a byte of another text must not
// change with the locale.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string lower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), ascii_lower);
  return out;
}

// Named keys: the accepted spellings (lower case) and the canonical name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 21> kNamedKeys{{
    {"plus", "Plus"},     {"space", "Space"},       {"return", "Return"}, {"enter", "Return"},
    {"tab", "Tab"},       {"escape", "Escape"},     {"esc", "Escape"},    {"backspace", "Backspace"},
    {"delete", "Delete"}, {"insert", "Insert"},     {"home", "Home"},     {"end", "End"},
    {"pageup", "PageUp"}, {"pagedown", "PageDown"}, {"up", "Up"},         {"down", "Down"},
    {"left", "Left"},     {"right", "Right"},       {"del", "Delete"},    {"ins", "Insert"},
    {"minus", "-"},
}};

// "+" is absent because it separates the parts; that key is written "Plus".
constexpr std::string_view kPunctuation = ",./;'[]\\-=`";

constexpr int kFunctionKeys = 24;

// The function keys by name: "F1" to "F24", read as names, never as numbers.
constexpr std::array<std::string_view, kFunctionKeys> kFunctionKeyNames{"F1",  "F2",  "F3",  "F4",  "F5",  "F6",
                                                                        "F7",  "F8",  "F9",  "F10", "F11", "F12",
                                                                        "F13", "F14", "F15", "F16", "F17", "F18",
                                                                        "F19", "F20", "F21", "F22", "F23", "F24"};

// The number of the function key named `part` ("f7" or "F7"), 1 to 24.
std::optional<int> function_key_named(std::string_view part) {
  for (std::size_t i = 0; i < kFunctionKeyNames.size(); ++i) {
    const std::string_view name = kFunctionKeyNames[i];
    // The equal sizes make part[0] valid and rule out padded numbers: "f07" has three characters,
    // "F7" two.
    if (part.size() == name.size() && ascii_lower(part[0]) == 'f' && part.substr(1) == name.substr(1))
      return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

// "F" followed by digits only: meant as a function key, whatever the number.
bool looks_like_function_key(std::string_view part) {
  // The wider test: "F0" and "F25" pass here though function_key_named refuses them, which is how
  // a wrong number gets its own message. A lone "f" is the letter.
  return part.size() >= 2 && ascii_lower(part[0]) == 'f' && std::ranges::all_of(part.substr(1), ascii_digit);
}

std::optional<std::string> key_name(std::string_view part) {
  if (part.size() == 1) {
    const char c = part[0];
    // Letters become upper case: 'b' gives 98 - 97 + 65 = 66, 'B'.
    if (ascii_letter(c)) return std::string(1, static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c));
    if (ascii_digit(c) || kPunctuation.find(c) != std::string_view::npos) return std::string(part);
    return std::nullopt;
  }
  const std::string l = lower(part);
  for (const auto& [spelling, name] : kNamedKeys) {
    if (l == spelling) return std::string(name);
  }
  // Yields the table's spelling, so "f7" is stored as "F7".
  if (auto n = function_key_named(part)) return std::string(kFunctionKeyNames[static_cast<std::size_t>(*n - 1)]);
  return std::nullopt;
}

std::string unknown_key(std::string_view text, std::string_view part) {
  if (looks_like_function_key(part))
    return fmt::format("the shortcut '{}' has an unknown key '{}' (function keys are F1 to F24)", text, part);
  return fmt::format("the shortcut '{}' has an unknown key '{}'", text, part);
}

// Returns a pointer into `a`, so the caller can both test and set the flag; null means the part is
// no modifier. Aliases share a flag, so "ctrl+control" counts as a repeat.
bool* modifier_flag(Accelerator& a, std::string_view part) {
  const std::string l = lower(part);
  if (l == "control" || l == "ctrl") return &a.control;
  if (l == "alt" || l == "option") return &a.alt;
  if (l == "shift") return &a.shift;
  if (l == "super" || l == "command" || l == "cmd" || l == "meta") return &a.super;
  return nullptr;
}

}  // namespace

std::optional<int> Accelerator::function_key() const { return function_key_named(key); }

// The modifiers come in a fixed order whatever the input's: "shift+ctrl+a" parses and prints as
// "Control+Shift+A", so equal shortcuts give equal text.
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
    // Catches a "+" at either end or doubled. For "Ctrl+" the second round starts at 5, the text's
    // size, where substr is still valid and gives an empty part.
    if (part.empty())
      return fail(fmt::format("the shortcut '{}' has an empty part (write \"Plus\" for the + key)", text));
    // Any part after the key stops here, a modifier too, so "A+Ctrl" is refused.
    if (have_key) return fail(fmt::format("the shortcut '{}' has more than one key", text));
    if (bool* flag = modifier_flag(a, part)) {
      if (*flag) return fail(fmt::format("the shortcut '{}' names the modifier '{}' twice", text, part));
      *flag = true;
    } else if (auto key = key_name(part)) {
      a.key = std::move(*key);
      have_key = true;
    } else {
      return fail(unknown_key(text, part));
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Reached with modifiers only, such as "Ctrl+Shift".
  if (!have_key) return fail(fmt::format("the shortcut '{}' has no key", text));
  return a;
}

// Fails only on parts like "F25" in "Ctrl+F25". Unknown names, empty parts and a missing key all
// pass, so success does not mean that parse_accelerator would accept the text.
Result<void> check_function_keys(std::string_view text) {
  std::size_t start = 0;
  // <= lets an empty text and the empty part after a final "+" go through one round, which ends at
  // the npos break.
  while (start <= text.size()) {
    const std::size_t plus = text.find('+', start);
    const std::string_view part =
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    if (looks_like_function_key(part) && !function_key_named(part)) return fail(unknown_key(text, part));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return {};
}

}  // namespace tessmar::core::config
