// The URL handler registration: the application entry and the default
// handler line, other lines of mimeapps.list kept.
#include "components/url_handler.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "components/desktop_entry.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::components {
namespace {

using ::testing::HasSubstr;

// Both XDG variables point into a temporary folder, so the user's own registration is not touched.
TEST(UrlHandler, WritesTheEntryAndMakesItTheSchemeDefault) {
  testing::TempDir dir;
  // A comment and a foreign default, which must both survive the rewrite.
  dir.write("mimeapps.list", "# mine\n[Default Applications]\ntext/html=browser.desktop\n");
  // Only the data folder is made; the applications folder inside it has to come from the
  // registration.
  std::filesystem::create_directories(dir / "data");
  auto env = [&](std::string_view name) -> std::optional<std::string> {
    if (name == "XDG_DATA_HOME") return (dir / "data").string();
    if (name == "XDG_CONFIG_HOME") return dir.path().string();
    return std::nullopt;
  };
  // The space in the path makes the entry cover a program path that needs care in a desktop file.
  ASSERT_TRUE(register_url_handler("/opt/t m/tessmar", env).has_value());
  EXPECT_EQ(testing::TempDir::read(dir / "data/applications/com.tessmar.app.desktop"),
            application_entry("/opt/t m/tessmar"));
  const auto list = testing::TempDir::read(dir / "mimeapps.list");
  EXPECT_THAT(list, HasSubstr("# mine"));
  EXPECT_THAT(list, HasSubstr("text/html=browser.desktop"));
  EXPECT_THAT(list, HasSubstr("x-scheme-handler/tessmar=com.tessmar.app.desktop"));
  ASSERT_TRUE(register_url_handler("/opt/t m/tessmar", env).has_value());  // idempotent
  // The whole text is compared, so a duplicated line or changed spacing would show.
  EXPECT_EQ(testing::TempDir::read(dir / "mimeapps.list"), list);
}

}  // namespace
}  // namespace tessmar::components
