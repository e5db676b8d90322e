// The deep-link component: which words are URLs, the event payload, and the
// events kept until the set-up step listens.
#include "components/deep_links.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tessmar::components {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(DeepLinks, UrlsAreTheWordsOfTheScheme) {
  EXPECT_THAT(DeepLinks::urls_in({"dim", "tessmar://on", "30", "TESSMAR:toggle", "tessmar", "tessmarx://on",
                                  "http://tessmar", "tessmar:", "tessmar://profile/\xff", "tessmar://\xc3"}),
              ElementsAre("tessmar://on", "TESSMAR:toggle"));
  EXPECT_THAT(DeepLinks::urls_in({}), IsEmpty());
}

TEST(DeepLinks, EventsWaitForTheFirstListenerThenFlowDirectly) {
  DeepLinks links;
  links.deliver({"tessmar://on"});
  // An empty list makes no event, so just two payloads are waiting below.
  links.deliver({});
  links.deliver({"tessmar://dim/30", "tessmar://profile/Deep%20Work"});
  std::vector<std::string> seen;
  links.listen([&](std::string_view payload) { seen.emplace_back(payload); });
  EXPECT_THAT(seen, ElementsAre(R"(["tessmar://on"])", R"(["tessmar://dim/30","tessmar://profile/Deep%20Work"])"));
  links.deliver({"tessmar://off"});
  EXPECT_EQ(seen.back(), R"(["tessmar://off"])");
  // Two replayed events and one direct: nothing was repeated once the queue had been drained.
  EXPECT_EQ(seen.size(), 3u);
}

TEST(DeepLinks, AUrlThatIsNotUtf8IsDeliveredReplacedWithoutThrowing) {
  DeepLinks links;
  std::vector<std::string> seen;
  links.listen([&](std::string_view payload) { seen.emplace_back(payload); });
  EXPECT_NO_THROW(links.deliver({"tessmar://profile/\xff"}));
  // The bytes EF BF BD are U+FFFD, the replacement character, standing where 0xFF was.
  EXPECT_THAT(seen, ElementsAre("[\"tessmar://profile/\xef\xbf\xbd\"]"));
}

TEST(DeepLinks, AThrowingListenerDoesNotStopTheOthers) {
  DeepLinks links;
  int calls = 0;
  // The throwing listener is registered first, because listeners run in that order; an escaping
  // exception would leave calls at 0.
  links.listen([](std::string_view) { throw std::runtime_error("bad"); });
  links.listen([&](std::string_view) { ++calls; });
  links.deliver({"tessmar://on"});
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tessmar::components
