/*
 * Recognizes the words that ask for the usage or the version, and builds the two texts that answer
 * them. info_request only says which one is wanted; printing is left to the caller, so nothing
 * here has side effects.
 */
#include "automation/program_info.hpp"

#include <algorithm>

namespace tessmar::automation {
namespace {

// Words are compared whole and case-sensitively, so "--help=1" and "--HELP" do not match. An empty
// list matches nothing.
bool has_any(const std::vector<std::string>& words, std::string_view a, std::string_view b) {
  return std::ranges::any_of(words, [&](const std::string& w) { return w == a || w == b; });
}

}  // namespace

std::optional<InfoRequest> info_request(const std::vector<std::string>& words) {
  // The usage is tested first over the whole list, so it wins whatever the order: "--version -h"
  // gives Usage.
  if (has_any(words, "--help", "-h")) return InfoRequest::Usage;
  if (has_any(words, "--version", "-V")) return InfoRequest::Version;
  return std::nullopt;
}

std::string usage_text() {
  // The tests search this text for the words and URLs literally, so changing the spelling of one
  // here means changing it there too.
  return "Usage: tessmar [WORD]...\n"
         "\n"
         "Dims everything on screen except the window you work in. tessmar runs once\n"
         "per user: launched again while it runs, it hands its words to the running\n"
         "instance and ends at once; words it does not know are skipped.\n"
         "\n"
         "Words:\n"
         "  on                 switch dimming on\n"
         "  off                switch dimming off\n"
         "  toggle             switch dimming on or off\n"
         "  dim N              dim at intensity N (0 to 255, at most 100 is used; 0 switches\n"
         "                     dimming off)\n"
         "  dim --value N      the same\n"
         "  --value=N          the same\n"
         "  profile use NAME   make the profile named NAME the active one\n"
         "  -h, --help         print this text and end\n"
         "  -V, --version      print the version and end\n"
         "\n"
         "URLs, opened by the desktop (for example xdg-open tessmar://on):\n"
         "  tessmar://on  tessmar://off  tessmar://toggle\n"
         "  tessmar://dim/N  tessmar://dim?value=N\n"
         "  tessmar://profile/NAME   NAME percent-encoded\n";
}

std::string version_text(std::string_view version) { return "tessmar " + std::string(version) + "\n"; }

}  // namespace tessmar::automation
