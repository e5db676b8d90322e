/*
 * Checks read_absolute_url against two tables of texts through one parameterised test. Each row
 * pairs an input with the exact serialised text it must give, or with nothing when the input must
 * be refused. The fixture holds no state, so no row depends on another, and a new case needs only
 * a new row in the matching table.
 */
#include "automation/absolute_url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/case_names.hpp"

namespace tessmar::automation {
namespace {

struct UrlReading {
  std::string text;
  std::optional<std::string> serialised;  // none: not a URL
};

class AbsoluteUrlTable : public ::testing::TestWithParam<UrlReading> {};

TEST_P(AbsoluteUrlTable, ReadsAsTheUrlStandardDoes) {
  const auto& c = GetParam();
  auto read = read_absolute_url(c.text);
  if (c.serialised) {
    // ASSERT ends the test on a refusal, because the next line dereferences the result. The
    // streamed message is evaluated only when the check fails, so error() is not called on a
    // success.
    ASSERT_TRUE(read) << c.text << ": " << read.error();
    EXPECT_EQ(*read, *c.serialised) << c.text;
  } else {
    // Here the message reads the value, which exists just when this check fails.
    EXPECT_FALSE(read) << c.text << " read as " << *read;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Valid, AbsoluteUrlTable,
    ::testing::Values(
        UrlReading{"tessmar://on", "tessmar://on"}, UrlReading{" \x01tessmar://on \n", "tessmar://on"},
        UrlReading{"tess\tmar://o\nn\r", "tessmar://on"}, UrlReading{"TESSMAR://On/x", "tessmar://On/x"},
        UrlReading{"tessmar://profile/Deep Work", "tessmar://profile/Deep%20Work"},
        UrlReading{"tessmar://profile/Caf\xc3\xa9", "tessmar://profile/Caf%C3%A9"},
        UrlReading{"tessmar://profile/A|B", "tessmar://profile/A|B"},
        UrlReading{"tessmar://p/a\"<>`{}^\x7f", "tessmar://p/a%22%3C%3E%60%7B%7D%5E%7F"},
        UrlReading{"tessmar://p/a%2Fb%zz%", "tessmar://p/a%2Fb%zz%"},
        UrlReading{"tessmar://dim?value=5 6&q=`'", "tessmar://dim?value=5%206&q=`'"},
        UrlReading{"tessmar://dim?value=55#to p`?", "tessmar://dim?value=55#to%20p%60?"},
        UrlReading{"tessmar://profile/../on", "tessmar://profile/on"},
        UrlReading{"tessmar://on/./x/%2E%2e/", "tessmar://on/"}, UrlReading{"tessmar://on/x/..", "tessmar://on/"},
        UrlReading{"tessmar://u:p@h:0080/", "tessmar://u:p@h:80/"},
        UrlReading{"tessmar://a@b:c:d@h/", "tessmar://a%40b:c%3Ad@h/"}, UrlReading{"tessmar://:p@h", "tessmar://:p@h"},
        UrlReading{"tessmar://[0:0:0:0:0:0:0:1]/", "tessmar://[::1]/"},
        UrlReading{"tessmar://[::FFFF:1.2.3.4]:9/", "tessmar://[::ffff:102:304]:9/"},
        UrlReading{"tessmar://[1:0:0:2:0:0:0:3]", "tessmar://[1:0:0:2::3]"},
        UrlReading{"tessmar://h:/x", "tessmar://h/x"}, UrlReading{"tessmar:///toggle", "tessmar:///toggle"},
        UrlReading{"tessmar://", "tessmar://"}, UrlReading{"tessmar:", "tessmar:"},
        UrlReading{"tessmar:on", "tessmar:on"}, UrlReading{"tessmar:o n ?x", "tessmar:o n%20?x"},
        UrlReading{"tessmar:/a", "tessmar:/a"}, UrlReading{"tessmar:/.//x", "tessmar:/.//x"},
        UrlReading{"tessmar://h\x01st/", "tessmar://h%01st/"},
        UrlReading{"https://example.org/on", "https://example.org/on"},
        UrlReading{"HTTPS://example.org/", "https://example.org/"}),
    testing::numbered_by([](const UrlReading& c) { return c.text; }));

// A row shows only that the text is refused, as the reason is not compared. 65536 is the first
// port past the limit of 65535.
INSTANTIATE_TEST_SUITE_P(
    Refused, AbsoluteUrlTable,
    ::testing::Values(UrlReading{"", std::nullopt}, UrlReading{"tessmar", std::nullopt},
                      UrlReading{"1tessmar://on", std::nullopt}, UrlReading{"/toggle", std::nullopt},
                      UrlReading{"not a url", std::nullopt}, UrlReading{"tes smar://on", std::nullopt},
                      UrlReading{"tessmar://pro file/x", std::nullopt}, UrlReading{"tessmar://a<b/", std::nullopt},
                      UrlReading{"tessmar://a^b/", std::nullopt}, UrlReading{"tessmar://a|b/", std::nullopt},
                      UrlReading{"tessmar://a\\b/", std::nullopt}, UrlReading{"tessmar://on:x/", std::nullopt},
                      UrlReading{"tessmar://on:65536/", std::nullopt}, UrlReading{"tessmar://:80/", std::nullopt},
                      UrlReading{"tessmar://u@/", std::nullopt}, UrlReading{"tessmar://@", std::nullopt},
                      UrlReading{"tessmar://[::1/", std::nullopt}, UrlReading{"tessmar://[nothing]/", std::nullopt},
                      UrlReading{"tessmar://[::1]x/", std::nullopt}),
    testing::numbered_by([](const UrlReading& c) { return c.text; }));

}  // namespace
}  // namespace tessmar::automation
