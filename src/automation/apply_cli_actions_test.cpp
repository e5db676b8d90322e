/*
 * Drives both handlers and the payload reader with a recording engine in place of the real one,
 * then compares the commands it took with the expected list. Most tests go the whole way from text
 * through parsing to commands; the DeepLinkUrls tests stop at the serialised URLs or the error
 * text. Log tests set up a capture before the call and look for the escaped JSON form.
 */
#include "automation/apply_cli_actions.hpp"

#include <gtest/gtest.h>

#include "automation/deep_link_payload.hpp"
#include "support/log_capture.hpp"
#include "support/recording_engine.hpp"

namespace tessmar::automation {
namespace {

using platform::commands::UserCmd;

// 150 is above the engine's cap of 100 and must still arrive as 150, since the conversion passes
// the number on unchanged.
TEST(ApplyCliActions, SendsOneUserCommandPerActionInOrder) {
  testing::RecordingEngine engine;
  apply_cli_actions(engine.handle(), {CliAction::on(), CliAction::off(), CliAction::toggle(), CliAction::dim(150),
                                      CliAction::use_profile("Deep Work")});
  EXPECT_EQ(engine.take(),
            (std::vector<UserCmd>{UserCmd::set_enabled(true), UserCmd::set_enabled(false), UserCmd::toggle(),
                                  UserCmd::set_intensity(150), UserCmd::activate_profile_by_name("Deep Work")}));
}

TEST(ApplyCliActions, AnEndedEngineDropsTheCommands) {
  testing::RecordingEngine engine;
  engine.stop();
  // The send must return normally although the engine has been stopped; the command is simply
  // lost.
  apply_cli_actions(engine.handle(), {CliAction::on()});
  EXPECT_TRUE(engine.take().empty());
}

TEST(CarryOutWords, SendsWhatTheWordsSayAndNothingForNone) {
  testing::RecordingEngine engine;
  carry_out_words(engine.handle(), {"dim", "30"});
  EXPECT_EQ(engine.take(), std::vector<UserCmd>{UserCmd::set_intensity(30)});
  carry_out_words(engine.handle(), {});
  // parse_cli knows neither of these words: a URL is not read as an action when it comes as a
  // launch word. The check below covers this call and the empty one together, and relies on the
  // take() above having emptied the record.
  carry_out_words(engine.handle(), {"tessmar://on", "--verbose"});
  EXPECT_TRUE(engine.take().empty());
}

TEST(CarryOutWords, LogsTheWordsWithControlCharactersEscaped) {
  testing::LogCapture logs;
  testing::RecordingEngine engine;
  carry_out_words(engine.handle(), {"profile", "use", "a\nb\x1b"});
  EXPECT_TRUE(logs.contains(R"(["profile","use","a\nb\u001b"])"));
  // Looks at every captured message, so a raw line break in some other message would fail the test
  // as well.
  for (const auto& m : logs.messages()) EXPECT_EQ(m.find('\n'), std::string::npos) << m;
}

// An empty expected list stands for two outcomes alike: a refused payload, and a valid one whose
// URLs name no action.
struct PayloadCase {
  std::string name;
  std::string payload;
  std::vector<UserCmd> expected;
};

class DeepLinkTable : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(DeepLinkTable, SendsTheActionsOfAWholeValidPayload) {
  testing::RecordingEngine engine;
  handle_deep_link(engine.handle(), GetParam().payload);
  EXPECT_EQ(engine.take(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, DeepLinkTable,
    ::testing::Values(
        PayloadCase{"TwoUrlsInOrder",
                    R"(["tessmar://dim/40","tessmar://profile/Deep%20Work"])",
                    {UserCmd::set_intensity(40), UserCmd::activate_profile_by_name("Deep Work")}},
        PayloadCase{"BareString", R"("tessmar://on")", {}}, PayloadCase{"NotJson", R"([tessmar://on])", {}},
        PayloadCase{"NonStringEntry", R"(["tessmar://on", 5])", {}},
        PayloadCase{"InvalidUrlAmongValid", R"(["tessmar://on","not a url","tessmar://off"])", {}},
        PayloadCase{"RelativeReference", R"(["tessmar://on","/toggle"])", {}},
        PayloadCase{"UpperCaseScheme", R"(["TESSMAR://on"])", {UserCmd::set_enabled(true)}},
        PayloadCase{"MixedCaseScheme", R"(["Tessmar://toggle"])", {UserCmd::toggle()}},
        PayloadCase{"UrlsThatMeanNothingAreSkipped",
                    R"(["tessmar://nothing","https://example.org/on","tessmar://off"])",
                    {UserCmd::set_enabled(false)}},
        PayloadCase{"FragmentBelongsToTheQuery", R"(["tessmar://dim?value=55#top"])", {}},
        PayloadCase{"EmptyArray", "[]", {}},
                      // What the URL Standard encodes or keeps is a valid entry.
        PayloadCase{"RawSpace",
                    R"(["tessmar://on","tessmar://profile/Deep Work"])",
                    {UserCmd::set_enabled(true), UserCmd::activate_profile_by_name("Deep Work")}},
        PayloadCase{"NonAscii", R"(["tessmar://profile/Café"])", {UserCmd::activate_profile_by_name("Café")}},
        PayloadCase{"Bar", R"(["tessmar://profile/A|B"])", {UserCmd::activate_profile_by_name("A|B")}},
                      // A lone "%" is a valid URL that names no action.
        PayloadCase{"LonePercent", R"(["tessmar://on","tessmar://profile/50%"])", {UserCmd::set_enabled(true)}},
                      // What the Standard refuses still refuses the whole event.
        PayloadCase{"SpaceInHost", R"(["tessmar://on","tessmar://pro file/x"])", {}},
        PayloadCase{"BadPort", R"(["tessmar://on","tessmar://on:x/"])", {}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names and needs each to
      // be unique, so a new row needs a name of its own.
      std::string n = info.param.name;
      std::erase(n, ' ');
      return n;
    });

// Only the scheme is lower-cased: the host "On" keeps its capital because tessmar is not a special
// scheme. "%34%30" is not decoded to 40 at this stage, while the raw space becomes "%20".
TEST(DeepLinkUrls, SerialisesAsTheUrlStandardDoes) {
  auto urls =
      deep_link_urls(R"(["TESSMAR://On/x?A=1#F","tessmar://dim/%34%30","tessmar://","tessmar://profile/Deep Work"])");
  ASSERT_TRUE(urls) << urls.error();
  EXPECT_EQ(*urls, (std::vector<std::string>{"tessmar://On/x?A=1#F", "tessmar://dim/%34%30", "tessmar://",
                                             "tessmar://profile/Deep%20Work"}));
}

// Entries are counted from 0. In the last payload "ok:x" passes, having a scheme and a path, so
// the error names entry 1. Only the start is compared there, since the rest is the URL reader's
// own reason.
TEST(DeepLinkUrls, SaysWhyAPayloadIsRefused) {
  EXPECT_EQ(deep_link_urls("{}").error(), "the payload is not a JSON array");
  EXPECT_EQ(deep_link_urls("[1]").error(), "entry 0 is not a string");
  EXPECT_TRUE(deep_link_urls(R"(["ok:x","::"])").error().starts_with("entry 1 is not an absolute URL"));
}

TEST(HandleDeepLink, LogsARefusedPayloadInItsJsonForm) {
  testing::LogCapture logs;
  testing::RecordingEngine engine;
  // This payload is not JSON, so it takes the refusal branch and is logged as a quoted string.
  handle_deep_link(engine.handle(), "\x01nope");
  EXPECT_TRUE(logs.contains(R"("\u0001nope")"));
}

}  // namespace
}  // namespace tessmar::automation
