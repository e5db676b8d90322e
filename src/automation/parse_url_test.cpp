/*
 * Checks parse_url against a table of URLs and percent_decode on its own. Each table row pairs a
 * URL with the action it must give, or with nullopt when it must be refused, and one parameterized
 * test compares the two. The rows run through the real number parser, so they also fix which
 * number spellings a URL may use.
 */
#include <gtest/gtest.h>

#include "automation/parse_cli.hpp"
#include "support/case_names.hpp"

namespace tessmar::automation {
namespace {

using A = CliAction;

struct UrlCase {
  std::string url;
  std::optional<CliAction> expected;
};

class ParseUrlTable : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ParseUrlTable, GivesItsAction) {
  const UrlCase& c = GetParam();
  EXPECT_EQ(parse_url(c.url), c.expected) << c.url;
}

// The rows pin the less obvious outcomes. "dim#x?value=5" gives 5, since the path ends at "#"
// while the query is still looked up after it. "value=55#top" is refused, because the "#top" stays
// part of the number. "a%2Fb" is one segment and decodes to "a/b", whereas "a/b" makes three
// segments with "profile" and matches nothing. "%34%30" is refused, as numbers are not decoded.
INSTANTIATE_TEST_SUITE_P(
    Urls, ParseUrlTable,
    ::testing::Values(
        UrlCase{"tessmar://on/", A::on()}, UrlCase{"tessmar:///toggle", A::toggle()},
        UrlCase{"tessmar://off", A::off()}, UrlCase{"tessmar://dim/+40", A::dim(40)},
        UrlCase{"tessmar://dim/256", std::nullopt}, UrlCase{"tessmar://dim", std::nullopt},
        UrlCase{"tessmar://dim?x=1&value=55", A::dim(55)}, UrlCase{"tessmar://dim?value=70&value=20", A::dim(70)},
        UrlCase{"tessmar://dim?value=abc&value=20", std::nullopt}, UrlCase{"tessmar://dim?value=55#top", std::nullopt},
        UrlCase{"tessmar://dim#x?value=5", A::dim(5)}, UrlCase{"tessmar://dim?value=5?value=6", A::dim(5)},
        UrlCase{"tessmar://profile/Deep%20Work", A::use_profile("Deep Work")},
        UrlCase{"tessmar://profile/a%2Fb", A::use_profile("a/b")},
        UrlCase{"tessmar://profile/a+b", A::use_profile("a+b")}, UrlCase{"tessmar://profile/50%", std::nullopt},
        UrlCase{"tessmar://profile/%FF", std::nullopt}, UrlCase{"tessmar://profile/%4", std::nullopt},
        UrlCase{"tessmar://profile/%zz", std::nullopt}, UrlCase{"tessmar://profile/a/b", std::nullopt},
        UrlCase{"tessmar://profile/%e4%b8%ad", A::use_profile("\u4e2d")}, UrlCase{"Tessmar://on", std::nullopt},
        UrlCase{"tessmar://", std::nullopt}, UrlCase{"tessmar:/", std::nullopt},
        UrlCase{"tessmar://dim/%34%30", std::nullopt}, UrlCase{"tessmar://ON", std::nullopt},
        UrlCase{"tessmar://on/off", std::nullopt}, UrlCase{"tessmar://dim?value=%34", std::nullopt},
        UrlCase{"tessmar://dim/ 7", A::dim(7)}),
    testing::numbered_by([](const UrlCase& c) { return c.url; }));

// "%41" is 4 * 16 + 1 = 65, "A", and "%6a" is 6 * 16 + 10 = 106, "j". A "+" stays a plus and does
// not become a space. Empty text decodes to an empty string, which differs from nullopt.
TEST(PercentDecode, DecodesBothLetterCasesAndRefusesBadEscapes) {
  EXPECT_EQ(percent_decode("%41%6a+"), "Aj+");
  EXPECT_EQ(percent_decode(""), "");
  EXPECT_EQ(percent_decode("%"), std::nullopt);
  EXPECT_EQ(percent_decode("%A"), std::nullopt);
  EXPECT_EQ(percent_decode("%g0"), std::nullopt);
}

}  // namespace
}  // namespace tessmar::automation
