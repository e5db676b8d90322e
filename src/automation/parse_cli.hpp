#pragma once
// Command-line words and tessmar:// URLs read as actions. Words and URLs
// that mean nothing give nothing; no error is reported.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/cli_action.hpp"

namespace tessmar::automation {

// Reads the words left to right: "on", "off", "toggle", "dim N",
// "dim --value N", "--value=N", "profile use NAME". Words are compared
// exactly (letter case included). The word that carried a value is read
// again as a word of its own, so `profile use off` also switches dimming off.
std::vector<CliAction> parse_cli(const std::vector<std::string>& words);

// One URL of the form tessmar://on, tessmar://dim/40, tessmar://dim?value=40,
// tessmar://profile/NAME (NAME percent-decoded, valid UTF-8). The scheme
// prefix "tessmar://" must be written in lower case.
std::optional<CliAction> parse_url(std::string_view url);

// "%" and two hexadecimal digits stand for a byte; any other "%" makes the
// whole text undecodable. "+" stays "+".
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace tessmar::automation
