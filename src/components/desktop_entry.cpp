/*
 * Builds the text of the two desktop entries and puts such text on disk. Both entries share one
 * template and differ in what follows the program in Exec and in their closing lines. The program
 * path passes through two layers of escaping, first as an Exec argument and then as a string
 * value, and a reader undoes them in reverse.
 */
#include "components/desktop_entry.hpp"

#include <unistd.h>

#include <system_error>

#include "app_icon/app_icon.hpp"
#include "infra/fs/atomic_write.hpp"
#include "infra/fs/os_error.hpp"
#include "infra/fs/read_file.hpp"

namespace tessmar::components {
namespace {

// Characters that force quotes around an argument. The percent sign is not among them, since
// doubling is enough: /opt/100%/tessmar becomes /opt/100%%/tessmar, unquoted.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// The escapes of a string value: backslash, line break, tab, carriage return.
std::string escape_string_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// The tail is added after the path has been quoted, so "%u" stays a field code and a separate
// word. The extra text must bring its own line breaks.
std::string entry(const std::filesystem::path& exe, std::string_view exec_tail, std::string_view extra) {
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Version=1.5\n";
  text += "Name=tessmar\n";
  text += "Comment=tessmar — cross-platform window dimming and focus tool\n";
  text += "Icon=" + std::string(app_icon::kIconName) + "\n";
  // One backslash in the path becomes two inside the quotes and four in the file.
  text += "Exec=" + escape_string_value(exec_argument(exe.string()) + std::string(exec_tail)) + "\n";
  text += "Terminal=false\n";
  text += "Categories=Utility;\n";
  text += extra;
  return text;
}

}  // namespace

std::string exec_argument(std::string_view arg) {
  std::string body;
  for (char c : arg) {
    if (c == '%') {
      body += "%%";
      continue;
    }
    body.push_back(c);
  }
  // An empty argument is quoted too, as "", since otherwise the word would vanish from the line.
  if (!arg.empty() && arg.find_first_of(kReserved) == std::string_view::npos) return body;
  std::string quoted = "\"";
  for (char c : body) {
    // Inside double quotes these four need a backslash; other reserved characters, such as a
    // space, stand as they are.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted += "\"";
  return quoted;
}

std::string application_entry(const std::filesystem::path& exe) {
  return entry(exe, " %u", "MimeType=x-scheme-handler/tessmar;\nStartupNotify=false\n");
}

std::string autostart_entry(const std::filesystem::path& exe) {
  return entry(exe, "", "X-GNOME-Autostart-enabled=true\n");
}

Result<void> write_desktop_file(const std::filesystem::path& path, std::string_view text) {
  // A failed read, as for a file that does not exist yet, is no error here: it leads on to the
  // write.
  if (auto current = infra::fs::read_file(path, 1 << 16); current && *current == text) return {};
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return fail(infra::fs::os_error_text(ec.value()));
  return infra::fs::write_file_atomic(path, text, 0644);
}

Result<std::filesystem::path> current_executable() {
  std::error_code ec;
  // Gives the running program's path even when it was started by a bare name found through PATH.
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(infra::fs::os_error_text(ec.value()));
  return p;
}

}  // namespace tessmar::components
