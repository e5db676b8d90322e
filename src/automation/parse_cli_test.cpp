/*
 * Tests the word parser through a table of word lists with the actions they must give, and the
 * number rule through direct calls. The comparison covers order and count, so an extra action from
 * a word read twice fails a row just as a missing one does.
 */
#include "automation/parse_cli.hpp"

#include <gtest/gtest.h>

#include "automation/number.hpp"
#include "support/case_names.hpp"

namespace tessmar::automation {
namespace {

using A = CliAction;

struct WordsCase {
  std::vector<std::string> words;
  std::vector<CliAction> expected;
};

class ParseCliTable : public ::testing::TestWithParam<WordsCase> {};

TEST_P(ParseCliTable, GivesTheActionsInOrder) {
  const WordsCase& c = GetParam();
  EXPECT_EQ(parse_cli(c.words), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ParseCliTable,
    ::testing::Values(
        WordsCase{{"on", "off", "toggle"}, {A::on(), A::off(), A::toggle()}}, WordsCase{{"dim"}, {}},
        WordsCase{{"dim", "abc"}, {}}, WordsCase{{"dim", "-5"}, {}}, WordsCase{{"dim", "256"}, {}},
        WordsCase{{"dim", "150"}, {A::dim(150)}}, WordsCase{{"dim", "+040"}, {A::dim(40)}},
        WordsCase{{"dim", "--value", "75"}, {A::dim(75)}}, WordsCase{{"--value=75"}, {A::dim(75)}},
        WordsCase{{"--value="}, {}}, WordsCase{{"dim", "--value", "on"}, {A::on()}},
        WordsCase{{"dim", "on"}, {A::on()}}, WordsCase{{"profile", "use", "Work"}, {A::use_profile("Work")}},
        WordsCase{{"profile", "use"}, {}}, WordsCase{{"profile", "Work"}, {}},
        WordsCase{{"profile", "use", "toggle"}, {A::use_profile("toggle"), A::toggle()}}, WordsCase{{"ON"}, {}},
        // The word after "--value" is read again: here it switches dimming on.
        WordsCase{{"dim", "--value", "75", "on"}, {A::dim(75), A::on()}},
        WordsCase{{"profile", "use", ""}, {A::use_profile("")}},
        WordsCase{{"profile", "use", "  Deep Work "}, {A::use_profile("  Deep Work ")}},
        WordsCase{{"profile", "use", "off"}, {A::use_profile("off"), A::off()}}, WordsCase{{"dim", "--value"}, {}},
        WordsCase{{"dim", "0"}, {A::dim(0)}}, WordsCase{{"dim", "\u00a030\u3000"}, {A::dim(30)}},
        WordsCase{{"dim", "3 0"}, {}}, WordsCase{{"dim", "+"}, {}}, WordsCase{{"dim", "++5"}, {}},
        WordsCase{{"--value=+7"}, {A::dim(7)}}, WordsCase{{}, {}}),
    testing::numbered_by([](const WordsCase& c) { return testing::words_text(c.words); }));

TEST(ParseNumber, FollowsTheNumberRule) {
  EXPECT_EQ(parse_number("255"), 255);
  EXPECT_EQ(parse_number("000000000000042"), 42);
  EXPECT_EQ(parse_number("\t\n 9 \r"), 9);
  // Spaces are trimmed before the "+" is looked for, so a sign behind an em space is still found.
  EXPECT_EQ(parse_number("\u2003+12\u2028"), 12);
  EXPECT_EQ(parse_number(""), std::nullopt);
  EXPECT_EQ(parse_number(" "), std::nullopt);
  // A minus sign is refused as a character, whatever the number is worth.
  EXPECT_EQ(parse_number("-0"), std::nullopt);
  // Too long for 64 bits, yet harmless: the parser goes 9, 99, 999 and gives up at the third
  // digit.
  EXPECT_EQ(parse_number("99999999999999999999"), std::nullopt);
  EXPECT_EQ(parse_number("1e2"), std::nullopt);
  EXPECT_EQ(parse_number("\u0661"), std::nullopt);  // Arabic-Indic digit one: not a decimal digit here
}

}  // namespace
}  // namespace tessmar::automation
