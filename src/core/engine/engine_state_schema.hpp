/*
 * Binds the engine snapshot to the JSON kit through two compile-time tables, one for the pause
 * reason and one for the state itself; the kit's generic writer walks them to build the text.
 */
#pragma once
// JSON form of the engine snapshot (written only).

#include "core/config/schemas.hpp"
#include "core/engine/engine_state.hpp"

namespace tessmar::core::json {

template <>
struct EnumSchema<engine::PauseReason> {
  // The writer uses the enumerator's value as an index here, so NoFocusPaused (1) needs the second
  // name; reordering one list alone changes the text.
  static constexpr std::array<std::string_view, 3> names{"ExemptApp", "NoFocusPaused", "SystemView"};
};

template <>
struct Schema<engine::EngineState> {
  static constexpr std::string_view name = "EngineState";
  static auto fields() {
    using T = engine::EngineState;
    return std::tuple{required<&T::enabled>("enabled"),
                      required<&T::intensity>("intensity"),
                      required<&T::active_profile_id>("active_profile_id"),
                      required<&T::profiles>("profiles"),
                      optional_field<&T::pause_reason>("pause_reason"),
                      required<&T::displays>("displays"),
                      optional_field<&T::ax_trusted>("ax_trusted"),
                      required<&T::presentation>("presentation"),
                      required<&T::force_break>("force_break")};
  }
};

}  // namespace tessmar::core::json
