// DimEngine::apply_op: a settings edit, then the engine's own steps.
#include <utility>

#include "core/engine/dim_engine.hpp"
#include "core/engine/settings_edit.hpp"
#include "core/ops/op_outcome.hpp"

namespace tessmar::core::engine {

Result<ops::OpOutcome> DimEngine::apply_op(ops::ConfigOp op) {
  auto effect = edit_settings(settings_, std::move(op));
  if (!effect) return fail(std::move(effect.error()));
  // The edited active profile (or the imported one) brings its intensity.
  if (effect->intensity) set_intensity(*effect->intensity);
  if (effect->common_tail) run_common_tail();
  return ops::OpOutcome{settings_, std::move(effect->profile), std::move(effect->rule), effect->hotkeys_changed,
                        effect->general_changed};
}

}  // namespace tessmar::core::engine
