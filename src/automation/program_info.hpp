#pragma once
// The words that ask the program about itself: the usage and the version.
// They are answered by the launch that reads them, before anything starts,
// and never handed to the running instance.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessmar::automation {

enum class InfoRequest { Usage, Version };

// "--help" or "-h" anywhere among the words asks for the usage; otherwise
// "--version" or "-V" for the version; any other words ask for neither.
std::optional<InfoRequest> info_request(const std::vector<std::string>& words);

// What `tessmar --help` prints: the words and URLs the program understands.
std::string usage_text();

// What `tessmar --version` prints: "tessmar " and the version, one line.
std::string version_text(std::string_view version);

}  // namespace tessmar::automation
