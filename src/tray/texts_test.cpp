/*
 * Checks the tray texts through their public functions. All sets are first tested for shape, with
 * each key answered and the placeholders and special characters in place, and then for being
 * distinct. Tables of exact strings follow for single lookups, language fallback and the status
 * line, and plain replacements come last.
 */
#include "tray/texts.hpp"

#include <gtest/gtest.h>

#include <array>

namespace tessmar::tray {
namespace {

// Repeats the key list because the one in texts.cpp has internal linkage; a key added there is
// covered by the loops here only once it is added to this list too.
constexpr std::array<const char*, 16> kKeys{
    "status_on",     "status_off",     "status_paused",    "toggle_on", "toggle_off", "intensity",
    "intensity_up",  "intensity_down", "profiles",         "displays",  "display_n",  "settings",
    "check_updates", "export_logs",    "official_website", "quit",
};
// One code for each set. "zh-TW" is left out because it shares a set with "zh-HK", and the
// pairwise comparison below would fail on the two.
constexpr std::array<const char*, 8> kSets{"en", "zh-CN", "zh-HK", "fr", "de", "ja", "ko", "ru"};

TEST(TrayTexts, EverySetHasEveryKeyWithItsPlaceholdersAndCharacters) {
  for (const char* lang : kSets) {
    for (const char* key : kKeys) {
      const auto text = tr(lang, key);
      EXPECT_FALSE(text.empty()) << lang << " " << key;
      // tr hands an unknown key back unchanged, so equality here means that the key is not in the
      // table.
      EXPECT_NE(text, key) << lang << " " << key;
    }
    // The escapes pin the exact code points, which look-alike characters typed into a set would
    // miss.
    EXPECT_NE(tr(lang, "status_on").find("\u00B7 {v}%"), std::string::npos) << lang;
    EXPECT_NE(tr(lang, "display_n").find("{id}"), std::string::npos) << lang;
    EXPECT_TRUE(tr(lang, "intensity_down").ends_with(" \u2212")) << lang;
    // A plain hyphen is easily mistaken for the minus sign U+2212, so it must not appear at all.
    EXPECT_EQ(tr(lang, "intensity_down").find('-'), std::string::npos) << lang;
    EXPECT_TRUE(tr(lang, "settings").ends_with("\u2026")) << lang;
    EXPECT_EQ(tr(lang, "settings").find("..."), std::string::npos) << lang;
    EXPECT_TRUE(tr(lang, "intensity_up").ends_with(" +")) << lang;
  }
}

TEST(TrayTexts, SetsDifferAndTraditionalChineseServesBothRegions) {
  for (const char* key : kKeys) EXPECT_EQ(tr("zh-TW", key), tr("zh-HK", key)) << key;
  for (std::size_t a = 0; a < kSets.size(); ++a) {
    // Starting at a + 1 compares each pair once. A set left without this text would answer in
    // English and so equal "en".
    for (std::size_t b = a + 1; b < kSets.size(); ++b) EXPECT_NE(tr(kSets[a], "quit"), tr(kSets[b], "quit"));
  }
}

TEST(TrayTexts, ExactTexts) {
  struct Case {
    const char* lang;
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {"en", "quit", "Quit tessmar"},
      {"ru", "quit", "Выйти из tessmar"},
      {"zh-CN", "quit", "退出 tessmar"},
      {"zh-TW", "quit", "結束 tessmar"},
      {"ja", "quit", "tessmar を終了"},
      {"ko", "quit", "tessmar 종료"},
      {"de", "quit", "tessmar beenden"},
      {"fr", "quit", "Quitter tessmar"},
      {"ja", "settings", "設定\u2026"},
      {"zh-HK", "settings", "設定\u2026"},
      {"en", "status_on", "Dimming \u00B7 {v}%"},
      {"en", "display_n", "Display {id}"},
      {"fr", "toggle_on", "Désactiver l'atténuation"},
      {"fr", "displays", "Écrans"},
      {"de", "intensity_down", "Intensität \u2212"},
      {"ko", "toggle_off", "조명 켜기"},
      {"ru", "status_off", "Затемнение выкл"},
      {"zh-CN", "profiles", "预设"},
      {"ja", "export_logs", "ログを書き出す"},
      {"en", "check_updates", "Check for Updates"},
      // Raw settings are normalised; unknown languages read English.
      {"fr-CA", "quit", "Quitter tessmar"},
      {"zh_TW", "quit", "結束 tessmar"},
      {"zh-Hans", "quit", "退出 tessmar"},
      {"es", "quit", "Quit tessmar"},
      {"", "quit", "Quit tessmar"},
      // Keys outside the sixteen come back as themselves; keys are case-sensitive.
      {"en", "version", "version"},
      {"de", "status", "status"},
      {"en", "Quit", "Quit"},
      {"ru", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tr(c.lang, c.key), c.text) << c.lang << " " << c.key;
}

TEST(TrayTexts, StatusLine) {
  using core::engine::PauseReason;
  struct Case {
    const char* lang;
    bool enabled;
    std::optional<PauseReason> pause;
    std::uint8_t intensity;
    const char* text;
  };
  // 0 and 255 are the ends of the std::uint8_t range and show that the intensity is neither hidden
  // nor limited.
  const Case cases[] = {
      {"en", true, std::nullopt, 40, "Dimming \u00B7 40%"},
      {"de", true, std::nullopt, 5, "Abdunklung \u00B7 5%"},
      {"en", true, std::nullopt, 0, "Dimming \u00B7 0%"},
      {"en", true, std::nullopt, 255, "Dimming \u00B7 255%"},
      {"en", true, PauseReason::ExemptApp, 40, "Paused"},
      {"ja", true, PauseReason::SystemView, 40, "一時停止中"},
      {"en", true, PauseReason::NoFocusPaused, 40, "Paused"},
      // Off wins over a pause.
      {"en", false, PauseReason::ExemptApp, 40, "Dimming off"},
      {"fr", false, std::nullopt, 40, "Atténuation désactivée"},
  };
  for (const auto& c : cases) {
    // A fresh state for each case keeps a pause or a switched-off flag from reaching the next one.
    core::engine::EngineState s;
    s.enabled = c.enabled;
    s.pause_reason = c.pause;
    s.intensity = c.intensity;
    // The cast prints the intensity as a number; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(status_text(c.lang, s), c.text) << c.lang << " " << int(c.intensity);
  }
}

TEST(TrayTexts, VersionLineAndPlaceholderReplacement) {
  EXPECT_EQ(version_text("1.0.1"), "tessmar v1.0.1");
  EXPECT_EQ(replace_all("{id} and {id}", "{id}", "2"), "2 and 2");
  // The value contains the placeholder: a search restarted from the beginning would find it again
  // and never finish.
  EXPECT_EQ(replace_all("{id}", "{id}", "{id}{id}"), "{id}{id}");
  EXPECT_EQ(replace_all("none", "{id}", "x"), "none");
}

}  // namespace
}  // namespace tessmar::tray
