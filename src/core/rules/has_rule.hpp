#pragma once
// Which rule decides for an application: the first enabled rule naming it.

#include <span>
#include <string_view>

#include "core/config/rules.hpp"

namespace tessmar::core::rules {

// Equal length in bytes and every byte pair equal after folding ASCII A-Z to
// a-z; no other folding, no trimming.
bool ascii_iequal(std::string_view a, std::string_view b);

// Whether the first enabled rule whose process_name equals `process_name`
// (ASCII case ignored) has the given type. Disabled rules never count, not even
// to hide a later one; no such rule answers false.
bool has_rule(std::span<const config::AppRule> rules, std::string_view process_name, config::RuleType type);

}  // namespace tessmar::core::rules
