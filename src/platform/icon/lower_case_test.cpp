// Lower-casing maps every character by its full mapping, without context.
#include "platform/icon/lower_case.hpp"

#include <gtest/gtest.h>

namespace tessmar::platform::icon {
namespace {

TEST(ToLower, FullMappingCharacterByCharacter) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"Safari", "safari"},
      {"ABC xyz 123-_.", "abc xyz 123-_."},
      {"ÀÉÎÕÜ", "àéîõü"},
      {"ÄRGER", "ärger"},
      // Full mapping: a capital I with dot becomes i and a combining dot above.
      {"İstanbul", "i\u0307stanbul"},
      // No context rules: a capital sigma is always a small sigma, also at a word's end.
      {"ΟΔΟΣ", "οδοσ"},
      {"ẞ", "ß"},
      {"ДОМ", "дом"},
      // Characters without a lower case stay.
      {"日本語", "日本語"},
      {"😀", "😀"},
      // Bytes that are not UTF-8 are kept as they are.
      {std::string("A\xff"
                   "B",
                   3),
       std::string("a\xff"
                   "b",
                   3)},
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tessmar::platform::icon
