/*
 * Matches owner names against BUILTIN_EXEMPTS by a linear scan and exposes the array's leading
 * names as a view that copies nothing.
 */
#include "core/engine/builtin_exempts.hpp"

#include "core/rules/has_rule.hpp"

namespace tessmar::core::engine {

bool is_builtin_exempt(std::string_view owner_name) {
  for (auto name : BUILTIN_EXEMPTS)
    if (rules::ascii_iequal(name, owner_name)) return true;
  return false;
}

std::span<const std::string_view> listed_builtin_exempts() {
  return std::span<const std::string_view>(BUILTIN_EXEMPTS).first(7);
}

}  // namespace tessmar::core::engine
