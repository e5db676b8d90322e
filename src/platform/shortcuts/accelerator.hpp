#pragma once
// The text form of a global shortcut: modifiers and one key joined by "+",
// as in "Control+Alt+T" or "Command+,". Modifiers: "Control" ("Ctrl"),
// "Alt" ("Option"), "Shift", "Super" ("Command", "Cmd", "Meta"); "Command"
// is Super here. Keys: a letter, a digit, one punctuation character
// ("," "." "/" ";" "'" "[" "]" "\" "-" "=" "`"), "Plus", "Space", "Return"
// ("Enter"), "Tab", "Escape" ("Esc"), "Backspace", "Delete", "Insert",
// "Home", "End", "PageUp", "PageDown", "Up", "Down", "Left", "Right", "F1"
// to "F24". Names are matched without regard to letter case.

#include <string>
#include <string_view>

#include "result.hpp"

namespace tessmar::platform::shortcuts {

struct Accelerator {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  // The key's name in its canonical spelling: "T", "7", ",", "Plus", "F12", "Space".
  std::string key;

  bool has_modifier() const { return control || alt || shift || super; }
  // F1 to F24.
  bool is_function_key() const;
  // Modifiers in the order Control, Alt, Shift, Super, then the key.
  std::string text() const;

  bool operator==(const Accelerator&) const = default;
};

// Fails with a text that names the shortcut and what is wrong with it.
Result<Accelerator> parse_accelerator(std::string_view text);

}  // namespace tessmar::platform::shortcuts
