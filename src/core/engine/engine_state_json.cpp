// The kit's entry points for the engine snapshot.
#include "core/engine/engine_state_schema.hpp"

namespace tessmar::core::json {

template Json to_tree<engine::PauseReason>(const engine::PauseReason&);
template std::string to_text<engine::PauseReason>(const engine::PauseReason&);
template Json to_tree<engine::EngineState>(const engine::EngineState&);
template std::string to_text<engine::EngineState>(const engine::EngineState&);

}  // namespace tessmar::core::json

namespace tessmar::core::engine {

std::string to_json_text(const EngineState& state) { return json::to_text(state); }

}  // namespace tessmar::core::engine
