// The desktop entries: their lines, the Exec escaping checked against GLib's
// own desktop-file and shell-word parsers, and the atomic replacement.
#include "components/desktop_entry.hpp"

#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/case_names.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::components {
namespace {

using ::testing::HasSubstr;

// The program path as a desktop reads it back from an entry's text: the
// string value unescaped by GKeyFile, the words split by the shell rules, and
// "%%" turned back into "%".
std::vector<std::string> exec_words(const std::string& entry_text) {
  // Undoes the writer's layers from the outside in: key-file escapes, then shell quoting, then
  // doubled percent signs. Another order would misread paths that hold backslashes.
  GKeyFile* keys = g_key_file_new();
  EXPECT_TRUE(g_key_file_load_from_data(keys, entry_text.data(), entry_text.size(), G_KEY_FILE_NONE, nullptr));
  gchar* exec = g_key_file_get_string(keys, "Desktop Entry", "Exec", nullptr);
  g_key_file_free(keys);
  EXPECT_NE(exec, nullptr);
  gint argc = 0;
  gchar** argv = nullptr;
  EXPECT_TRUE(g_shell_parse_argv(exec, &argc, &argv, nullptr)) << exec;
  g_free(exec);
  std::vector<std::string> words;
  for (gint i = 0; i < argc; ++i) {
    std::string w = argv[i];
    // Drops one sign of each pair and goes on after the one kept, so "%%%%" becomes "%%" and not
    // "%".
    for (std::size_t at = w.find("%%"); at != std::string::npos; at = w.find("%%", at + 1)) w.erase(at, 1);
    words.push_back(w);
  }
  g_strfreev(argv);
  return words;
}

// Pairs a path with its form as an Exec argument, before the string-value escaping, so backslashes
// here are doubled once and not twice.
struct ExecCase {
  const char* path;
  const char* written;  // exec_argument's answer
};

class ExecArgument : public ::testing::TestWithParam<ExecCase> {};

// Checks each path twice: against the expected spelling, and by a round trip through GLib's
// parsers, which would expose a spelling that looks right but reads back differently.
TEST_P(ExecArgument, IsWrittenByTheRulesAndReadsBackUnchanged) {
  const auto& c = GetParam();
  EXPECT_EQ(exec_argument(c.path), c.written);
  const auto words = exec_words(application_entry(c.path));
  // Exactly two words show that a path with spaces stays whole and that "%u" lies outside its
  // quotes.
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], c.path);
  EXPECT_EQ(words[1], "%u");
  EXPECT_EQ(exec_words(autostart_entry(c.path)), std::vector<std::string>{c.path});
}

// The cases separate the rules: a plain path stays bare, a space only adds quotes, a percent sign
// only doubles, and the fourth path needs both. The dollar sign, double quote and backslash also
// get a backslash inside the quotes, while the apostrophe needs the quotes alone.
INSTANTIATE_TEST_SUITE_P(Paths, ExecArgument,
                         ::testing::Values(ExecCase{"/usr/bin/tessmar", "/usr/bin/tessmar"},
                                           ExecCase{"/opt/my apps/tessmar", "\"/opt/my apps/tessmar\""},
                                           ExecCase{"/opt/100%/tessmar", "/opt/100%%/tessmar"},
                                           ExecCase{"/opt/50% off/tessmar", "\"/opt/50%% off/tessmar\""},
                                           ExecCase{"/opt/$HOME/t", "\"/opt/\\$HOME/t\""},
                                           ExecCase{"/opt/a\"b/t", "\"/opt/a\\\"b/t\""},
                                           ExecCase{"/opt/back\\slash/t", "\"/opt/back\\\\slash/t\""},
                                           ExecCase{"/opt/it's/t", "\"/opt/it's/t\""}),
                         testing::named_by([](const ExecCase& c) { return c.path; }));

TEST(DesktopEntry, ApplicationEntryHandlesTheScheme) {
  const auto text = application_entry("/opt/my apps/tessmar");
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\n"));
  // The line breaks at both ends of the pattern make it match a complete line, not part of another
  // value.
  EXPECT_THAT(text, HasSubstr("\nType=Application\n"));
  EXPECT_THAT(text, HasSubstr("\nName=tessmar\n"));
  EXPECT_THAT(text, HasSubstr("\nMimeType=x-scheme-handler/tessmar;\n"));
  EXPECT_THAT(text, HasSubstr("\nExec=\"/opt/my apps/tessmar\" %u\n"));
}

TEST(DesktopEntry, BothEntriesNameTheIconByItsThemeName) {
  for (const auto& text : {application_entry("/usr/bin/tessmar"), autostart_entry("/usr/bin/tessmar")}) {
    GKeyFile* keys = g_key_file_new();
    // Reads the entry through GKeyFile, so the check covers the value a desktop would see and also
    // that the text parses.
    ASSERT_TRUE(g_key_file_load_from_data(keys, text.data(), text.size(), G_KEY_FILE_NONE, nullptr));
    gchar* icon = g_key_file_get_string(keys, "Desktop Entry", "Icon", nullptr);
    g_key_file_free(keys);
    ASSERT_NE(icon, nullptr) << text;
    EXPECT_STREQ(icon, "com.tessmar.app");
    g_free(icon);
  }
}

TEST(DesktopEntry, AutostartEntryHasNoArguments) {
  const auto text = autostart_entry("/usr/bin/tessmar");
  // The line break right after the path proves that nothing follows the program.
  EXPECT_THAT(text, HasSubstr("\nExec=/usr/bin/tessmar\n"));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("MimeType")));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("%u")));
}

// Traces /a\b/t: the one backslash becomes two inside the quotes and four in the file, which the
// C++ literal below spells as eight.
TEST(DesktopEntry, AStringValueEscapesItsBackslashesAgain) {
  // A backslash inside a quoted argument: escaped for the quote, then again
  // for the string value.
  EXPECT_THAT(autostart_entry("/a\\b/t"), HasSubstr("\nExec=\"/a\\\\\\\\b/t\"\n"));
}

TEST(DesktopFile, IsReplacedAtomicallyAndItsFolderMade) {
  testing::TempDir dir;
  // The applications folder does not exist in the fresh temporary directory, so the first write
  // has to create it.
  const auto path = dir / "applications/com.tessmar.app.desktop";
  ASSERT_TRUE(write_desktop_file(path, "old\n").has_value());
  struct stat before {};
  // Notes the inode number: writing in place would keep it, while renaming a new file over the old
  // one changes it.
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  ASSERT_TRUE(write_desktop_file(path, "new\n").has_value());
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over the old one
  EXPECT_EQ(testing::TempDir::read(path), "new\n");
  // No temporary file is left beside the target after the rename.
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
}

TEST(DesktopFile, TheSameTextLeavesTheFileAlone) {
  testing::TempDir dir;
  const auto path = dir / "e.desktop";
  ASSERT_TRUE(write_desktop_file(path, "same\n").has_value());
  struct stat before {};
  ::stat(path.c_str(), &before);
  // A replacement would bring a new inode, as the test above shows, so an equal number means the
  // second call skipped the write.
  ASSERT_TRUE(write_desktop_file(path, "same\n").has_value());
  struct stat after {};
  ::stat(path.c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST(DesktopFile, AFolderThatCannotBeMadeIsAnError) {
  testing::TempDir dir;
  // Puts a regular file where a folder is needed, so creating "file/sub" fails whatever the user's
  // permissions.
  dir.write("file", "x");
  auto written = write_desktop_file(dir / "file/sub/e.desktop", "x");
  ASSERT_FALSE(written.has_value());
  // Looks only for the marker that os_error_text adds, because the wording and number depend on
  // the system.
  EXPECT_THAT(written.error(), HasSubstr("(os error "));
}

}  // namespace
}  // namespace tessmar::components
