// Desktop entries: what is read of a desktop file, which folder's entry
// counts, and which entry a window's WM_CLASS names.
#include "platform/x11/desktop_entries.hpp"

#include <gtest/gtest.h>

#include "support/platform/x11/app_entry_files.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::platform::x11 {
namespace {

using testing::write_file;

TEST(DesktopEntryText, TheEntryGroupsKeysAreRead) {
  struct Case {
    std::string text;
    std::optional<std::string> icon;  // nothing: no entry at all
    std::optional<std::string> wm_class;
    bool hidden = false;
  };
  const Case cases[] = {
      {"[Desktop Entry]\nType=Application\nIcon=gvim\nStartupWMClass=Gvim\n", "gvim", "Gvim"},
      // Blanks around "=", comments, CR LF line ends, escapes, localised keys.
      {"# made by hand\r\n[Desktop Entry]\r\nType = Application\r\nIcon[de]=other\r\nIcon = my\\sicon\r\n", "my icon",
       std::nullopt},
      // Only the entry's own group counts.
      {"[Desktop Entry]\nType=Application\n[Desktop Action new]\nIcon=action-icon\n", std::nullopt, std::nullopt},
      {"[Desktop Entry]\nType=Application\nHidden=true\nIcon=gone\n", "gone", std::nullopt, true},
      {"[Desktop Entry]\nIcon=untyped\n", "untyped", std::nullopt},
      {"[Desktop Entry]\nType=Application\nIcon=\n", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto entry = parse_desktop_entry("app.desktop", c.text);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "app.desktop");
    EXPECT_EQ(entry->icon, c.icon);
    EXPECT_EQ(entry->startup_wm_class, c.wm_class);
    EXPECT_EQ(entry->hidden, c.hidden);
  }
  // Links and folders are no applications; a text without the group is no entry.
  EXPECT_FALSE(parse_desktop_entry("l.desktop", "[Desktop Entry]\nType=Link\nIcon=web\n"));
  EXPECT_FALSE(parse_desktop_entry("n.desktop", "Icon=orphan\n"));
  EXPECT_FALSE(parse_desktop_entry("e.desktop", ""));
}

TEST(DesktopEntries, TheFirstFolderHidesTheSameIdLaterAndSubfoldersArePartOfTheId) {
  tessmar::testing::TempDir dir;
  const auto user = dir / "user";
  const auto system = dir / "system";
  testing::write_app_entry(user, "editor.desktop", "user-editor");
  testing::write_app_entry(system, "editor.desktop", "system-editor");
  testing::write_app_entry(system, "kde/viewer.desktop", "viewer-icon");
  testing::write_app_entry(user, "removed.desktop", "none", "Hidden=true\n");
  testing::write_app_entry(system, "removed.desktop", "removed-icon");
  write_file(system / "applications" / "notes.txt", "[Desktop Entry]\nIcon=text\n");
  const auto entries = DesktopEntries::read({user, dir / "missing", system});

  auto icon = [&](std::string_view instance, std::string_view klass) -> std::optional<std::string> {
    const DesktopEntry* e = entries.for_window(instance, klass);
    return e != nullptr ? e->icon : std::nullopt;
  };
  EXPECT_EQ(icon("editor", "Editor"), "user-editor");
  EXPECT_EQ(icon("kde-viewer", "Viewer"), "viewer-icon");
  EXPECT_EQ(icon("removed", "Removed"), std::nullopt) << "deleted by the user's folder";
  EXPECT_EQ(icon("notes", "Notes"), std::nullopt);
}

TEST(DesktopEntries, AWindowIsMatchedByStartupClassThenByTheFilesName) {
  DesktopEntries entries({
      DesktopEntry{"org.example.Terminal.desktop", "XTerm", "terminal-icon", false},
      DesktopEntry{"xterm.desktop", std::nullopt, "xterm-icon", false},
      DesktopEntry{"gimp.desktop", std::nullopt, "gimp-icon", false},
      DesktopEntry{"Mixed.desktop", std::nullopt, "mixed-icon", false},
      DesktopEntry{"my-tool.desktop", std::nullopt, "tool-icon", false},
      DesktopEntry{"old.desktop", "Old", "old-icon", true},
  });
  auto icon = [&](std::string_view instance, std::string_view klass) -> std::string {
    const DesktopEntry* e = entries.for_window(instance, klass);
    return e != nullptr ? e->icon.value_or("?") : "none";
  };
  EXPECT_EQ(icon("xterm", "XTerm"), "terminal-icon");  // StartupWMClass wins over the file name
  EXPECT_EQ(icon("gimp-2.10", "Gimp"), "gimp-icon");   // the class in lower case
  EXPECT_EQ(icon("Mixed", "Other"), "mixed-icon");     // the name as written
  EXPECT_EQ(icon("", "My Tool"), "tool-icon");         // blanks as "-"
  EXPECT_EQ(icon("old", "Old"), "none");               // a hidden entry names nothing
  EXPECT_EQ(icon("unknown", "Unknown"), "none");
  EXPECT_EQ(icon("", ""), "none");
}

}  // namespace
}  // namespace tessmar::platform::x11
