/*
 * Turns the .desktop files of several folders into one ordered list and looks windows up in it.
 * Reading walks each folder, derives an id from each file's relative path, and parses the text
 * line by line. The set of ids decides which file counts when folders share one, and the order of
 * the list decides between entries that match equally well. Hidden entries stay in the list and
 * are passed over at lookup.
 */
#include "platform/x11/desktop_entries.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_set>

namespace tessmar::platform::x11 {
namespace {

// Desktop files are small; a larger file is not read.
constexpr std::uintmax_t kMaxEntryBytes = 1 << 20;

// The result is a view into the caller's text. Stripping "\r" is what makes CR LF files work, as
// lines are split at "\n" alone.
std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// A value with the format's escapes (\s \n \t \r \\) replaced.
std::string unescape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the end of the value has nothing to escape and is kept.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    // Stepping past the escaped character keeps it from being read twice: backslash, backslash,
    // "s" gives a backslash and "s", not a backslash and a blank. An unknown escape keeps both its
    // characters.
    switch (value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += value[i];
    }
  }
  return out;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // Exactly 1048576 bytes is still accepted.
  if (error || size > kMaxEntryBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

// The desktop file id of a file below an applications/ folder.
std::string id_of(const std::filesystem::path& relative) {
  // "kde/viewer.desktop" becomes "kde-viewer.desktop", the same id as a file of that name at the
  // top level.
  std::string id = relative.generic_string();
  std::replace(id.begin(), id.end(), '/', '-');
  return id;
}

}  // namespace

std::optional<DesktopEntry> parse_desktop_entry(std::string id, std::string_view text) {
  DesktopEntry entry;
  entry.id = std::move(id);
  bool in_group = false;
  bool seen_group = false;
  std::optional<std::string> type;
  while (!text.empty()) {
    // Without a final newline, find gives npos and the minimum takes the rest of the text. The
    // second minimum keeps remove_prefix within the view: for "ab", end is 2 and 2 characters go,
    // not 3.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      if (in_group) break;  // the entry's own group has ended
      in_group = line == "[Desktop Entry]";
      seen_group = seen_group || in_group;
      continue;
    }
    if (!in_group) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    // Blanks are trimmed before unescaping, so a leading or trailing "\s" survives as a real
    // blank. When a key is repeated the last value wins, but an empty Icon or StartupWMClass
    // leaves the earlier one standing.
    const std::string value = unescape(trim(line.substr(eq + 1)));
    if (key == "Type") {
      type = value;
    } else if (key == "Icon") {
      if (!value.empty()) entry.icon = value;
    } else if (key == "StartupWMClass") {
      if (!value.empty()) entry.startup_wm_class = value;
    } else if (key == "Hidden") {
      entry.hidden = value == "true";
    }
  }
  // A missing Type is accepted; only a different one rejects the entry.
  if (!seen_group || (type && *type != "Application")) return std::nullopt;
  return entry;
}

DesktopEntries DesktopEntries::read(const std::vector<std::filesystem::path>& data_dirs) {
  std::vector<DesktopEntry> entries;
  std::unordered_set<std::string> ids;
  for (const auto& dir : data_dirs) {
    const auto applications = dir / "applications";
    std::error_code error;
    auto it = std::filesystem::recursive_directory_iterator(applications,
                                                            std::filesystem::directory_options::skip_permission_denied,
                                                            error);
    if (error) continue;
    // Within one folder the order of files is the file system's; sorted, the
    // result does not depend on it.
    std::vector<std::filesystem::path> files;
    for (auto end = std::filesystem::recursive_directory_iterator(); it != end; it.increment(error)) {
      // An error in mid-walk ends this folder's walk, but the files found so far are still read.
      if (error) break;
      // Kept apart from the walk's error, so that one file whose kind cannot be told does not end
      // the walk.
      std::error_code kind_error;
      if (it->path().extension() == ".desktop" && it->is_regular_file(kind_error)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      std::string id = id_of(file.lexically_relative(applications));
      if (ids.contains(id)) continue;
      auto text = read_small_file(file);
      if (!text) continue;
      // The id is taken once the text could be read, before it is parsed. An unreadable file
      // therefore leaves room for a later folder's, while a Type=Link file still hides it.
      ids.insert(id);
      if (auto entry = parse_desktop_entry(std::move(id), *text)) entries.push_back(std::move(*entry));
    }
  }
  return DesktopEntries(std::move(entries));
}

const DesktopEntry* DesktopEntries::for_window(std::string_view instance, std::string_view klass) const {
  // Hidden entries are skipped inside the search, so a later rule can still find another entry.
  // The pointer refers into entries_ and lives no longer than that.
  auto find = [this](auto&& matches) -> const DesktopEntry* {
    for (const auto& entry : entries_)
      if (!entry.hidden && matches(entry)) return &entry;
    return nullptr;
  };
  // Both names are tried against StartupWMClass before any file name: for "xterm" and "XTerm", an
  // entry with StartupWMClass=XTerm beats xterm.desktop.
  for (std::string_view name : {instance, klass}) {
    if (name.empty()) continue;
    if (auto* e = find([&](const DesktopEntry& d) { return d.startup_wm_class == name; })) return e;
  }
  for (std::string_view name : {instance, klass}) {
    if (name.empty()) continue;
    std::string lowered = lower_ascii(name);
    std::replace(lowered.begin(), lowered.end(), ' ', '-');
    // "My Tool" is tried as "My Tool.desktop", then as "my-tool.desktop". The whole id must match,
    // so "Terminal" does not find "org.example.Terminal.desktop".
    for (const std::string& id : {std::string(name) + ".desktop", lowered + ".desktop"}) {
      if (auto* e = find([&](const DesktopEntry& d) { return d.id == id; })) return e;
    }
  }
  return nullptr;
}

}  // namespace tessmar::platform::x11
