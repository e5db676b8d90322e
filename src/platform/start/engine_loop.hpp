#pragma once
// The engine thread's work: one message at a time, in arrival order, against
// the engine it owns — what is applied, saved, emitted, replied and
// published, and in which order.
//
//   ApplyOp          apply; on success save, emit "config-changed" and, when
//                    the general section changed, replace the reveal mode;
//                    reply; publish; emit "engine-state-changed"
//   Focus            handle the snapshot; publish
//   AppActivated     start the accessibility thread when access was granted
//                    since start; fresh snapshot; publish; emit
//                    "engine-state-changed" only when the thread was started
//   SystemWoke       release a held reveal; fresh snapshot; publish
//   DisplaysChanged  replace the shared display list; reconcile; publish; emit
//   Cmd              handle_cmd; when it says the settings changed, save and
//                    emit "config-changed"; publish; emit
//   GetConfig        reply a copy of the settings; publish
//
// "config-changed" therefore comes only after a successful edit (before its
// reply) or a command that changed the stored settings; "engine-state-changed"
// never follows a snapshot, a wake or a settings request.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/engine/dim_engine.hpp"
#include "log/targets.hpp"
#include "platform/app_handle.hpp"
#include "platform/engine_channel/engine_thread_mark.hpp"
#include "platform/engine_channel/platform_msg.hpp"
#include "platform/engine_channel/shared_engine_state.hpp"
#include "platform/reveal/shared_mode.hpp"
#include "platform/shared_displays.hpp"

namespace tessmar::platform::start {

inline constexpr std::string_view kLogTarget = log::targets::kPlatform;

// Stores the engine's state into the shared engine state, computing it under
// the write lock.
void publish(const core::engine::DimEngine& engine, engine_channel::SharedEngineState& state);

// What the engine thread asks of the desktop.
struct EngineLoopHooks {
  // The accessibility trust check.
  std::function<bool()> is_trusted;
  // A fresh focus snapshot over these displays, without a window hint.
  std::function<core::engine::FocusEvent(const std::vector<core::displays::DisplayInfo>&)> snapshot;
  // Starts the accessibility focus thread with this sender.
  std::function<void(engine_channel::MsgSender)> start_ax;
  // Run first on the engine thread: reads what its snapshots read, so that
  // the first focus change costs no more than later ones.
  std::function<void()> warm_up;
  // Run once, after the first focus snapshot was handled and published (the
  // first target is then on its way to the overlays). Must only hand work on.
  std::function<void()> after_first_focus;
};

class EngineLoop {
 public:
  // `ax_path`: the accessibility focus thread runs already. `app` must
  // outlive the loop.
  EngineLoop(std::unique_ptr<core::engine::DimEngine> engine, engine_channel::MsgSender own_sender, AppHandle& app,
             std::shared_ptr<SharedDisplays> displays, std::shared_ptr<reveal::SharedMode> mode,
             std::shared_ptr<engine_channel::SharedEngineState> state, bool ax_path, EngineLoopHooks hooks);

  // Handles one message.
  void handle(engine_channel::PlatformMsg msg);

  // Marks the calling thread as the engine thread, then receives and handles
  // messages until the channel ends (every sender gone, or closed). An
  // exception ends the loop: it is logged and the caller drops the engine
  // with everything it owns.
  void run(engine_channel::MsgReceiver& receiver, engine_channel::EngineThreadMark* mark = nullptr);

  core::engine::DimEngine& engine() { return *engine_; }
  bool ax_path() const { return ax_path_; }

 private:
  void on_apply_op(engine_channel::PlatformMsg::ApplyOp& m);
  void on_app_activated();
  void on_system_woke();
  void on_displays_changed(engine_channel::PlatformMsg::DisplaysChanged& m);
  void on_cmd(const engine_channel::PlatformMsg::Cmd& m);
  void on_get_config(engine_channel::PlatformMsg::GetConfig& m);
  void refresh_focus();
  void publish();
  void emit_state_changed();
  void first_focus_handled();

  std::unique_ptr<core::engine::DimEngine> engine_;
  engine_channel::MsgSender own_sender_;
  AppHandle& app_;
  std::shared_ptr<SharedDisplays> displays_;
  std::shared_ptr<reveal::SharedMode> mode_;
  std::shared_ptr<engine_channel::SharedEngineState> state_;
  bool ax_path_;
  EngineLoopHooks hooks_;
  bool refreshed_ = false;  // the message being handled took a snapshot
};

}  // namespace tessmar::platform::start
