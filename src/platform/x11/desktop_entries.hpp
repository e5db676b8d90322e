#pragma once
// The applications' desktop entries (the .desktop files under applications/
// of the desktop's data folders), matched to a window by its WM_CLASS as
// desktops match them: an entry whose StartupWMClass is the window's
// instance or class name, else the entry whose file is named after the
// instance or the class (as written, then in lower case).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessmar::platform::x11 {

// What an entry says that matters here.
struct DesktopEntry {
  // The desktop file id: its path below applications/ with "/" as "-".
  std::string id;
  std::optional<std::string> startup_wm_class;
  // The Icon key: an icon name of the icon theme, or an absolute file path.
  std::optional<std::string> icon;
  // Hidden=true: the entry is deleted (it still hides same-id entries of
  // later folders).
  bool hidden = false;
};

// The [Desktop Entry] group of a desktop file's text; nothing when the text
// has no such group or the entry is not of Type=Application.
std::optional<DesktopEntry> parse_desktop_entry(std::string id, std::string_view text);

class DesktopEntries {
 public:
  // Reads the entries below applications/ in each folder, most important
  // folder first; an id already read hides the same id in later folders.
  // Unreadable folders and files are passed over.
  static DesktopEntries read(const std::vector<std::filesystem::path>& data_dirs);
  explicit DesktopEntries(std::vector<DesktopEntry> entries) : entries_(std::move(entries)) {}

  // The entry for a window of this WM_CLASS; nothing when none matches (or
  // the match is hidden).
  const DesktopEntry* for_window(std::string_view instance, std::string_view klass) const;

 private:
  std::vector<DesktopEntry> entries_;
};

}  // namespace tessmar::platform::x11
