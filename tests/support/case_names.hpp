#pragma once
// Names for the cases of a parameterised test (INSTANTIATE_TEST_SUITE_P's
// last argument), so that GoogleTest and ctest name each case by what it
// checks rather than by its number or the bytes of its parameter.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace tessmar::testing {

// A text as a test name: its ASCII letters and digits, every other run of
// characters one "_" ("no header" is "no_header", "Control+Alt+T" is
// "Control_Alt_T"); "empty" when nothing is left.
inline std::string test_name_of(std::string_view text) {
  std::string name;
  bool gap = false;
  for (const unsigned char c : text) {
    if (std::isalnum(c) == 0) {
      gap = !name.empty();
      continue;
    }
    if (gap) name += '_';
    gap = false;
    name += static_cast<char>(c);
  }
  return name.empty() ? "empty" : name;
}

// Words as one text, each followed by a blank: the text of a case that is a
// list of command-line words.
inline std::string words_text(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += w + " ";
  return text;
}

// Names each case by the text `text_of` gives for its parameter.
template <class TextOf>
auto named_by(TextOf text_of) {
  return [text_of](const auto& info) { return test_name_of(text_of(info.param)); };
}

// Names each case by its number and the text `text_of` gives, for tables
// whose texts may read alike once made names ("Control+" and "Control++").
template <class TextOf>
auto numbered_by(TextOf text_of) {
  return [text_of](const auto& info) { return std::to_string(info.index) + "_" + test_name_of(text_of(info.param)); };
}

// Names each case by its `name` field.
inline constexpr auto by_name = [](const auto& info) { return test_name_of(info.param.name); };

}  // namespace tessmar::testing
