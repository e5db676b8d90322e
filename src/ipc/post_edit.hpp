#pragma once
// The follow-up work of a settings edit together with the main loop it runs
// on. An edit whose reply came in time runs it at once on the main thread; an
// edit whose reply came too late (saved by the engine all the same) gets it
// posted to the main loop by the engine thread, so shortcuts, launch at login
// and the tray always match the saved settings.

#include "core/ops/op_outcome.hpp"
#include "ipc/side_effects.hpp"
#include "platform/engine_channel/engine_handle.hpp"
#include "platform/main_loop.hpp"

namespace tessmar::ipc {

struct PostEdit {
  ShellServices services;
  // Where late work is posted; none: the late work is dropped.
  platform::MainLoop* loop = nullptr;

  // Runs the follow-up work now (main thread).
  void run(const core::ops::OpOutcome& outcome) const { apply_op_side_effects(services, outcome); }

  // The hook the engine thread calls with the outcome of a successful edit
  // nobody waited for any more: it only posts the work, never waits.
  platform::engine_channel::EngineHandle::UnansweredOutcome late_hook() const;
};

}  // namespace tessmar::ipc
