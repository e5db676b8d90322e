/*
 * Runs the locale commands through a router that carries the program's own service, and compares
 * the JSON text, quotes included. One test maps language tags. The other changes an environment
 * variable between two calls, which shows that the language is looked up anew each time.
 */
#include "ipc/locale_service.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "ipc/router.hpp"
#include "support/recording_app.hpp"

namespace tessmar::ipc {
namespace {

// The router's locale commands with the program's own service.
class LocaleCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    RouterOptions options;
    options.services.locale = make_locale_service();
    router_.emplace(app_, std::move(options));
  }

  std::string wire(std::string_view name, const core::json::Json& args = core::json::Json::object()) {
    std::string out;
    // The reply must come before `invoke` returns, since `out` is read right after it.
    router_->invoke(name, args, [&out](Answer a) { out = wire_text(a); });
    return out;
  }

  tessmar::testing::RecordingApp app_;
  std::optional<Router> router_;
};

TEST_F(LocaleCommands, NormaliseATagToOneOfThePagesLanguages) {
  struct Case {
    const char* tag;
    const char* answer;
  };
  // An exact match keeps its region (zh-TW), a region without its own entry falls back to the
  // language (fr-CA to fr), and a language the page lacks becomes en (es).
  for (const auto& c :
       std::vector<Case>{{"zh-TW", R"("zh-TW")"}, {"fr-CA", R"("fr")"}, {"es", R"("en")"}, {"", R"("en")"}})
    EXPECT_EQ(wire("normalize_locale", core::json::Json{{"locale", c.tag}}), c.answer) << c.tag;
}

TEST_F(LocaleCommands, DetectTheLanguageOfTheUsersLocale) {
  const char* saved = std::getenv("LANGUAGE");
  // Copied into a string, because `setenv` may invalidate the pointer from `getenv`.
  const std::optional<std::string> previous = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("LANGUAGE", "de_DE.UTF-8", 1);
  EXPECT_EQ(wire("detect_system_language"), R"("de")");
  ::setenv("LANGUAGE", "ja_JP", 1);
  EXPECT_EQ(wire("detect_system_language"), R"("ja")");
  // A variable that was not set is removed again, as an empty one would not be the same.
  if (previous)
    ::setenv("LANGUAGE", previous->c_str(), 1);
  else
    ::unsetenv("LANGUAGE");
}

}  // namespace
}  // namespace tessmar::ipc
