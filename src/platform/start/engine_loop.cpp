#include "platform/start/engine_loop.hpp"

#include <cstdint>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <variant>

#include "core/json/json.hpp"
#include "core/ops/config_op.hpp"
#include "core/ops/op_outcome.hpp"
#include "log/log.hpp"
#include "platform/commands/handle_cmd.hpp"

namespace tessmar::platform::start {

namespace {

using engine_channel::PlatformMsg;

}  // namespace

void publish(const core::engine::DimEngine& engine, engine_channel::SharedEngineState& state) {
  state.publish(engine.state());
}

EngineLoop::EngineLoop(std::unique_ptr<core::engine::DimEngine> engine, engine_channel::MsgSender own_sender,
                       AppHandle& app, std::shared_ptr<SharedDisplays> displays,
                       std::shared_ptr<reveal::SharedMode> mode,
                       std::shared_ptr<engine_channel::SharedEngineState> state, bool ax_path, EngineLoopHooks hooks)
    : engine_(std::move(engine)),
      own_sender_(std::move(own_sender)),
      app_(app),
      displays_(std::move(displays)),
      mode_(std::move(mode)),
      state_(std::move(state)),
      ax_path_(ax_path),
      hooks_(std::move(hooks)) {}

void EngineLoop::handle(PlatformMsg msg) {
  // The engine ignores focus events during a forced break and while the
  // reveal key is held; where the window server only tells of changes (X11),
  // nothing else would say which window has the focus when either ends.
  const bool was_ignoring = engine_->force_break_running() || engine_->temp_reveal();
  refreshed_ = false;
  std::visit(
      [&](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, PlatformMsg::ApplyOp>) {
          on_apply_op(m);
        } else if constexpr (std::is_same_v<M, PlatformMsg::Focus>) {
          engine_->handle_focus_event(m.event);
          publish();
          first_focus_handled();
        } else if constexpr (std::is_same_v<M, PlatformMsg::AppActivated>) {
          on_app_activated();
          first_focus_handled();
        } else if constexpr (std::is_same_v<M, PlatformMsg::SystemWoke>) {
          on_system_woke();
          first_focus_handled();
        } else if constexpr (std::is_same_v<M, PlatformMsg::DisplaysChanged>) {
          on_displays_changed(m);
        } else if constexpr (std::is_same_v<M, PlatformMsg::Cmd>) {
          on_cmd(m);
        } else {
          on_get_config(m);
        }
      },
      msg.value);
  if (was_ignoring && !refreshed_ && !engine_->force_break_running() && !engine_->temp_reveal()) {
    refresh_focus();
    publish();
  }
}

void EngineLoop::run(engine_channel::MsgReceiver& receiver, engine_channel::EngineThreadMark* mark) {
  if (mark) mark->set_current();
  try {
    if (hooks_.warm_up) hooks_.warm_up();
    while (auto msg = receiver.receive()) handle(std::move(*msg));
  } catch (const std::exception& e) {
    log::error(kLogTarget, "engine thread failed: {}", e.what());
  } catch (...) {
    log::error(kLogTarget, "engine thread failed");
  }
}

void EngineLoop::on_apply_op(PlatformMsg::ApplyOp& m) {
  auto result = engine_->apply_op(std::move(m.op));
  if (result) {
    const auto& cfg = result->config;
    app_.save_config(cfg);
    app_.emit("config-changed", core::json::to_text(cfg));
    if (result->general_changed) mode_->replace(cfg.general.reveal_mode());
  }
  std::optional<core::ops::OpOutcome> kept;
  if (result && m.unanswered) kept = *result;
  const bool taken = std::move(m.reply).send(std::move(result));
  if (!taken && kept) m.unanswered(std::move(*kept));  // the requester gave up
  publish();
  emit_state_changed();
}

void EngineLoop::on_app_activated() {
  bool started = false;
  if (!ax_path_ && hooks_.is_trusted && hooks_.is_trusted()) {
    ax_path_ = true;
    started = true;
    log::info(kLogTarget, "Accessibility permission granted at runtime; starting AX fast path");
    if (hooks_.start_ax) hooks_.start_ax(own_sender_);
    engine_->set_ax_trusted(true);
  }
  refresh_focus();
  publish();
  if (started) emit_state_changed();
}

void EngineLoop::on_system_woke() {
  log::info(kLogTarget, "system woke: resync reveal state + focus snapshot");
  engine_->set_temp_reveal(false);
  refresh_focus();
  publish();
}

void EngineLoop::on_displays_changed(PlatformMsg::DisplaysChanged& m) {
  displays_->replace(m.displays);
  engine_->on_displays_changed(std::move(m.displays));
  publish();
  emit_state_changed();
}

void EngineLoop::on_cmd(const PlatformMsg::Cmd& m) {
  const std::uint64_t generation = state_->generation();
  if (commands::handle_cmd(*engine_, app_, m.cmd)) {
    // A command that changed the stored settings (a display switched from
    // the tray, a profile activated, a trigger's profile switch) announces
    // them as an edit does, so the page's copy of the settings follows.
    const auto& cfg = engine_->settings();
    app_.save_config(cfg);
    app_.emit("config-changed", core::json::to_text(cfg));
  }
  publish();
  // The tick comes every 30 s; one that left the state as it was tells the
  // page nothing (its event would wake the main thread and the web process).
  if (std::holds_alternative<commands::UserCmd::Tick>(m.cmd.value) && state_->generation() == generation) return;
  emit_state_changed();
}

void EngineLoop::on_get_config(PlatformMsg::GetConfig& m) {
  (void)std::move(m.reply).send(engine_->settings());
  publish();
}

void EngineLoop::refresh_focus() {
  if (!hooks_.snapshot) return;
  refreshed_ = true;
  engine_->handle_focus_event(hooks_.snapshot(displays_->copy()));
}

void EngineLoop::publish() { start::publish(*engine_, *state_); }

void EngineLoop::first_focus_handled() {
  if (!hooks_.after_first_focus) return;
  auto hook = std::move(hooks_.after_first_focus);
  hooks_.after_first_focus = nullptr;
  hook();
}

void EngineLoop::emit_state_changed() {
  // The read lock is held across the emit: the payload is exactly the state
  // just published, and readers are not blocked by it.
  state_->read([&](const core::engine::EngineState& s) { app_.emit("engine-state-changed", core::json::to_text(s)); });
}

}  // namespace tessmar::platform::start
