/*
 * Scans the rules in order, skipping disabled ones, and lets the first name match decide.
 */
#include "core/rules/has_rule.hpp"

namespace tessmar::core::rules {

namespace {
constexpr char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool has_rule(std::span<const config::AppRule> rules, std::string_view process_name, config::RuleType type) {
  for (const auto& rule : rules) {
    if (!rule.enabled) continue;
    // Returns on the first match even when the type differs, so a later rule of the same name
    // can't turn the answer to true.
    if (ascii_iequal(rule.process_name, process_name)) return rule.rule_type == type;
  }
  return false;
}

}  // namespace tessmar::core::rules
