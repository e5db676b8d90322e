#pragma once
// The description of the machine sent with every event and with feedback,
// probed once when the client is built.

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>

namespace tessmar::kitemetrics {

// The plug-in's identification in "sdkVersion".
inline constexpr std::string_view kSdkVersion = "kitemetrics@1.0.0";
inline constexpr std::string_view kEngineName = "WebKit";

struct SystemProperties {
  std::string os_name{};
  std::string os_version{};
  std::string locale{};  // "" when the system names none
  std::string engine_name{kEngineName};
  std::string engine_version{};  // "" when it cannot be read
  bool is_debug = false;
};

// The fields of an os-release file (lines KEY=value, values optionally
// quoted with shell escapes).
std::map<std::string, std::string> parse_os_release(std::string_view text);

// The locale tag of a POSIX locale name: "de_DE.UTF-8@euro" -> "de-DE";
// "C", "POSIX" and "" -> "".
std::string locale_tag(std::string_view posix_name);

// This machine: NAME and VERSION_ID of /etc/os-release (else
// /usr/lib/os-release; "Linux" and "" when neither is readable), the locale
// of LC_ALL, LC_MESSAGES or LANG (the first set), and the web view's version.
SystemProperties probe_system_properties();

// "osName/osVersion engineName/engineVersion locale" (control characters as blanks)
std::string user_agent(const SystemProperties& p);

// The "systemProps" object of an event record.
nlohmann::json system_props_json(const SystemProperties& p, std::string_view app_version);

}  // namespace tessmar::kitemetrics
