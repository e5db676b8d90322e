/*
 * Checks the order of versions through a table, and parsing through refused texts and one full
 * version. order() turns two texts into -1, 0 or 1, so each table row can be tested in both
 * directions.
 */
#include "infra/updater/version.hpp"

#include <gtest/gtest.h>

namespace tessmar::infra::updater {
namespace {

int order(std::string_view a, std::string_view b) {
  auto va = parse_version(a);
  auto vb = parse_version(b);
  EXPECT_TRUE(va.has_value()) << a;
  EXPECT_TRUE(vb.has_value()) << b;
  // No expectation in the table is 99 or -99, so an unparsed text fails the comparison as well.
  if (!va || !vb) return 99;
  auto c = compare_versions(*va, *vb);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

TEST(VersionOrder, Table) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"1.0.1", "1.0.1", 0},
      {"1.0.2", "1.0.1", 1},
      {"1.1.0", "1.0.9", 1},
      {"2.0.0", "1.99.99", 1},
      {"1.0.10", "1.0.9", 1},          // numbers, not text
      {"v1.2.3", "1.2.3", 0},          // a leading v
      {"1.0.0-alpha", "1.0.0", -1},    // a pre-release comes before its release
      {"1.0.0", "1.0.0-rc.1", 1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},  // numeric identifiers before alphanumeric ones
      {"1.0.0-alpha.beta", "1.0.0-beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"1.0.0+linux", "1.0.0+other", 0},  // build metadata does not count
      {"1.0.0-rc.1+b5", "1.0.0-rc.1", 0},
      {"18446744073709551615.0.0", "18446744073709551614.9.9", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(order(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // Swapping the sides must flip the sign, which exposes a rule that looks at one side only;
    // equal pairs stay 0.
    EXPECT_EQ(order(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(VersionParse, RefusesWhatIsNotAVersion) {
  // 18446744073709551616 is one more than 64 bits hold. "+1.0.0" fails because all of it is build
  // metadata and no numbers remain; "1.0.-1" is cut at the dash, which leaves "1.0." with an empty
  // third part.
  for (const char* text :
       {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.-1", "+1.0.0", "1.0.0-", "1.0.0-a..b", "1.0.0-01", "1.0.0+",
        "1.0.0+a_b", "1.0.x", " 1.0.0", "1.0.0 ", "18446744073709551616.0.0", "V1.0.0", "1.0.0-é"}) {
    auto v = parse_version(text);
    ASSERT_FALSE(v.has_value()) << text;
    EXPECT_EQ(v.error(), std::string("invalid version `") + text + "`");
  }
}

TEST(VersionParse, KeepsItsParts) {
  // The pre-release is split at its dot, while the build metadata stays one string.
  auto v = parse_version("v3.14.159-rc.2+build.7");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->major, 3u);
  EXPECT_EQ(v->minor, 14u);
  EXPECT_EQ(v->patch, 159u);
  EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "2"}));
  EXPECT_EQ(v->build, "build.7");
}

}  // namespace
}  // namespace tessmar::infra::updater
