/*
 * Checks the mapping from locale tags to language codes at three levels: the plain tag, the POSIX
 * name cut down to a tag, and the language read from the environment. The first two are tried with
 * plain tables of cases. The last works on the process environment, so a fixture saves and clears
 * the variables that name a language and puts them back after the test.
 */
#include "infra/locale/locale.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tessmar::infra::locale {
namespace {

TEST(NormalizeLocale, MapsTagsToTheNineCodes) {
  struct Case {
    const char* tag;
    const char* code;
  };
  // Chinese tags match as whole text, so "zh_CN.UTF-8" falls to "en" until its codeset is cut off;
  // the other languages need just two letters, so "dewy" gives "de".
  const Case cases[] = {
      {"zh", "zh-CN"},
      {"zh-CN", "zh-CN"},
      {"zh_CN", "zh-CN"},
      {"zh-Hans", "zh-CN"},
      {"zh-Hans-CN", "zh-CN"},
      {"zh-HK", "zh-HK"},
      {"zh_HK", "zh-HK"},
      {"zh-Hant-HK", "zh-HK"},
      {"zh-TW", "zh-TW"},
      {"zh_TW", "zh-TW"},
      {"zh-Hant", "zh-TW"},
      {"zh-Hant-TW", "zh-TW"},
      {"en", "en"},
      {"fr-FR", "fr"},
      {"ja_JP", "ja"},
      {"ko-Kore-KR", "ko"},
      {"english", "en"},
      {"dewy", "de"},
      {"ru", "ru"},
      {"de_AT", "de"},
      // No match: upper case is never matched, other Chinese forms and languages fall back.
      {"FR-fr", "en"},
      {"EN", "en"},
      {"zh-Hant-MO", "en"},
      {"zh-SG", "en"},
      {"zh-Hans-SG", "en"},
      {"zh-MO", "en"},
      {"zh_CN.UTF-8", "en"},
      {"pt-BR", "en"},
      {"", "en"},
      {"f", "en"},
      {"z", "en"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_locale(c.tag), c.code) << '"' << c.tag << '"';
}

TEST(NormalizeLocale, PosixLocaleNamesLoseCodesetAndModifier) {
  struct Case {
    const char* name;
    std::optional<std::string> tag;
  };
  const Case cases[] = {
      {"zh_CN.UTF-8", "zh_CN"}, {"de_DE@euro", "de_DE"}, {"fr_FR.ISO-8859-1@euro", "fr_FR"}, {"ja", "ja"},
      {"C", std::nullopt},      {"POSIX", std::nullopt}, {"C.UTF-8", std::nullopt},          {"", std::nullopt},
      {".UTF-8", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tag_from_posix_locale(c.name), c.tag) << '"' << c.name << '"';
}

// GLib reads the environment afresh whenever its values change.
class SystemLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVars) {
      // The value is copied into a string before unsetenv, which may invalidate the pointer from
      // getenv.
      if (const char* s = std::getenv(v)) saved_.emplace_back(v, s);
      ::unsetenv(v);
    }
  }
  void TearDown() override {
    // Cleared first, so a variable that was unset before the test ends up unset again.
    for (const char* v : kVars) ::unsetenv(v);
    for (const auto& [k, v] : saved_) ::setenv(k.c_str(), v.c_str(), 1);
  }
  static constexpr const char* kVars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(SystemLanguage, ReadsThePreferredLanguageFromTheEnvironment) {
  struct Case {
    const char* var;
    const char* value;
    const char* code;
  };
  const Case cases[] = {
      {"LANG", "zh_CN.UTF-8", "zh-CN"}, {"LANG", "zh_TW.UTF-8", "zh-TW"},
      {"LC_ALL", "fr_FR.UTF-8", "fr"},  {"LC_MESSAGES", "de_DE@euro", "de"},
      {"LANGUAGE", "ja:en", "ja"},      {"LANG", "C", "en"},
      {"LANG", "POSIX", "en"},          {"LANG", "pt_BR.UTF-8", "en"},
  };
  for (const auto& c : cases) {
    // Without this, LC_ALL=fr_FR.UTF-8 from one case would outrank LC_MESSAGES=de_DE@euro in the
    // next.
    for (const char* v : kVars) ::unsetenv(v);
    ::setenv(c.var, c.value, 1);
    EXPECT_EQ(detect_system_language(), c.code) << c.var << "=" << c.value;
  }
  // With none of them set GLib names just the C locale, which is no language.
  for (const char* v : kVars) ::unsetenv(v);
  EXPECT_EQ(system_locale_tag(), std::nullopt);
  EXPECT_EQ(detect_system_language(), "en");
}

}  // namespace
}  // namespace tessmar::infra::locale
