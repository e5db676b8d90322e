/*
 * Ties each ImportedConfig member to its JSON key. The order of the entries is also the order of
 * the array form, so it must not change; `triggers` comes last because only it may be left out.
 */
#pragma once
// JSON form of ImportedConfig.

#include "core/config/schemas.hpp"
#include "core/ops/imported_config.hpp"

namespace tessmar::core::json {

template <>
struct Schema<ops::ImportedConfig> {
  static constexpr std::string_view name = "ImportedConfig";
  static auto fields() {
    using T = ops::ImportedConfig;
    return std::tuple{required<&T::profiles>("profiles"),     required<&T::active_profile_id>("active_profile_id"),
                      required<&T::rules>("rules"),           required<&T::displays>("displays"),
                      required<&T::hotkeys>("hotkeys"),       required<&T::general>("general"),
                      defaulted<&T::triggers>("triggers", {})};
  }
};

}  // namespace tessmar::core::json
