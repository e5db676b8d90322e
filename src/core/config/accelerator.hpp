#pragma once
// The text form of a global shortcut (`HotkeyBinding::accelerator`):
// modifiers and one key joined by "+", as in "Control+Alt+T" or "Command+,".
// Modifiers: "Control" ("Ctrl"), "Alt" ("Option"), "Shift", "Super"
// ("Command", "Cmd", "Meta"); "Command" is Super here. Keys: a letter, a
// digit, one punctuation character ("," "." "/" ";" "'" "[" "]" "\" "-" "="
// "`"), "Plus", "Minus", "Space", "Return" ("Enter"), "Tab", "Escape" ("Esc"),
// "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown", "Up",
// "Down", "Left", "Right", "F1" to "F24". Names are matched without regard
// to letter case. The global-shortcut backends read the text when they
// register it; the settings edits store any text but one that names a
// function key past F24 (`check_function_keys`).

#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace tessmar::core::config {

struct Accelerator {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  // The key's name in its canonical spelling: "T", "7", ",", "-", "Plus", "F12", "Space".
  std::string key;

  bool has_modifier() const { return control || alt || shift || super; }
  // The number of a function key, 1 to 24; nothing for any other key.
  std::optional<int> function_key() const;
  bool is_function_key() const { return function_key().has_value(); }
  // Modifiers in the order Control, Alt, Shift, Super, then the key.
  std::string text() const;

  bool operator==(const Accelerator&) const = default;
};

// Reads any text without throwing; fails with a text that names the shortcut
// and what is wrong with it.
Result<Accelerator> parse_accelerator(std::string_view text);

// Fails when a part of `text` is "F" and digits but not one of "F1" to "F24"
// ("F99999999999", "F0", "F25"), with the reader's text for it; any other
// text passes, readable or not.
Result<void> check_function_keys(std::string_view text);

}  // namespace tessmar::core::config
