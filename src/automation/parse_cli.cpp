/*
 * Walks the words once with an index, looking ahead for values. Nothing is consumed for good: the
 * index moves only past keywords, so a value word gets its own turn.
 */
#include "automation/parse_cli.hpp"

#include "automation/number.hpp"

namespace tessmar::automation {

std::vector<CliAction> parse_cli(const std::vector<std::string>& words) {
  std::vector<CliAction> out;
  const std::size_t n = words.size();
  constexpr std::string_view kValueEq = "--value=";
  for (std::size_t i = 0; i < n;) {
    const std::string& w = words[i];
    if (w == "on") {
      out.push_back(CliAction::on());
    } else if (w == "off") {
      out.push_back(CliAction::off());
    } else if (w == "toggle") {
      out.push_back(CliAction::toggle());
    } else if (w == "dim") {
      if (i + 1 < n && words[i + 1] == "--value") {
        if (i + 2 < n) {
          if (auto v = parse_number(words[i + 2])) out.push_back(CliAction::dim(*v));
        }
        // Lands on the value word, or on n when there is none, which ends the loop. In "dim
        // --value on", "on" is no number but then acts by itself.
        i += 2;
        continue;
      }
      // Only "dim" is passed by the ++i below, so in "dim --value=75" the second word still gives
      // its one action.
      if (i + 1 < n) {
        if (auto v = parse_number(words[i + 1])) out.push_back(CliAction::dim(*v));
      }
    } else if (w == "profile") {
      if (i + 1 < n && words[i + 1] == "use") {
        // The name is taken as it is, even when empty.
        if (i + 2 < n) out.push_back(CliAction::use_profile(words[i + 2]));
        i += 2;
        continue;
      }
    } else if (std::string_view(w).starts_with(kValueEq)) {
      if (auto v = parse_number(std::string_view(w).substr(kValueEq.size()))) out.push_back(CliAction::dim(*v));
    }
    ++i;
  }
  return out;
}

}  // namespace tessmar::automation
