/*
 * Gathers a description of the machine and renders it for analytics. Probing splits the os-release
 * text into fields, takes the locale from the environment and the engine version from the build's
 * headers; the two formatters then turn that one struct into a user-agent line and a JSON object.
 * An unreadable source is no error: its string stays empty, or the name becomes "Linux".
 */
#include "kitemetrics/system_properties.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <webkit2/webkit2.h>

namespace tessmar::kitemetrics {
namespace {

std::string unquote(std::string_view v) {
  // The size check keeps a lone quote character from matching itself as an opening and closing
  // pair.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    const char quote = v.front();
    v = v.substr(1, v.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
      // Between double quotes a backslash gives way to the character after it: "a\"b" becomes a"b.
      // Between single quotes it stays.
      if (quote == '"' && v[i] == '\\' && i + 1 < v.size()) ++i;
      out.push_back(v[i]);
    }
    return out;
  }
  return std::string(v);
}

std::string read_text(const char* path) {
  std::ifstream in(path);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The version of the engine the program was built with: the program loads
// the engine only when it makes its first web view, after this is read.
std::string web_view_version() {
  return fmt::format("{}.{}.{}", WEBKIT_MAJOR_VERSION, WEBKIT_MINOR_VERSION, WEBKIT_MICRO_VERSION);
}

}  // namespace

std::map<std::string, std::string> parse_os_release(std::string_view text) {
  std::map<std::string, std::string> fields;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // On the last line npos + 1 would wrap to 0 and the loop would read the same text forever.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    // A repeated key keeps its last value.
    fields[std::string(line.substr(0, eq))] = unquote(line.substr(eq + 1));
  }
  return fields;
}

std::string locale_tag(std::string_view name) {
  name = name.substr(0, name.find('@'));
  name = name.substr(0, name.find('.'));
  // Tested after both cuts, so "C.UTF-8" gives an empty tag too.
  if (name.empty() || name == "C" || name == "POSIX") return {};
  std::string tag(name);
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  return tag;
}

SystemProperties probe_system_properties() {
  SystemProperties p;
  std::string release = read_text("/etc/os-release");
  if (release.empty()) release = read_text("/usr/lib/os-release");
  auto fields = parse_os_release(release);
  p.os_name = fields.contains("NAME") && !fields["NAME"].empty() ? fields["NAME"] : "Linux";
  p.os_version = fields["VERSION_ID"];
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // The first non-empty variable decides even if its tag is empty: LC_ALL=C hides
    // LANG=de_DE.UTF-8.
    if (const char* v = std::getenv(var); v != nullptr && *v != '\0') {
      p.locale = locale_tag(v);
      break;
    }
  }
  p.engine_version = web_view_version();
  return p;
}

std::string user_agent(const SystemProperties& p) {
  std::string text = fmt::format("{}/{} {}/{} {}", p.os_name, p.os_version, p.engine_name, p.engine_version, p.locale);
  // A control character read from the system would make the header unusable.
  for (char& c : text) {
    // Where char is signed, UTF-8 bytes from 128 up are negative and would pass for control
    // characters without the cast.
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) c = ' ';
  }
  return text;
}

nlohmann::json system_props_json(const SystemProperties& p, std::string_view app_version) {
  return {
      {"appVersion", app_version}, {"engineName", p.engine_name}, {"engineVersion", p.engine_version},
      {"isDebug", p.is_debug},     {"locale", p.locale},          {"osName", p.os_name},
      {"osVersion", p.os_version}, {"sdkVersion", kSdkVersion},
  };
}

}  // namespace tessmar::kitemetrics
