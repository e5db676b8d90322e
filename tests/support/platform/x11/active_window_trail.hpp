#pragma once
// Test support: what a recorded activation shows of _NET_ACTIVE_WINDOW. The
// manager names the active window in steps (ChangeProperty on the root,
// openbox: None first, then the window); a watcher reads the property with
// GetProperty on the root. Header-only, on RequestCounter's trail.

#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "support/platform/x11/request_counter.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"

namespace tessmar::platform::x11::testing {

struct ActiveWindowTrail {
  std::size_t steps = 0;  // the manager's ChangeProperty requests
  std::size_t reads = 0;  // the readers' GetProperty requests
  // Reads that came between two steps closer together than `close` (one
  // read after both would have done), and reads after the last step.
  std::size_t reads_between_close_steps = 0;
  std::size_t reads_after_last_step = 0;
};

// `readers`: the resource bases of the connections whose reads count.
inline ActiveWindowTrail active_window_trail(const std::vector<RequestCounter::Request>& trail, Window root,
                                             Atom active, const std::vector<XID>& readers,
                                             std::chrono::steady_clock::duration close) {
  constexpr int kChangeProperty = 18;
  constexpr int kGetProperty = 20;
  auto about_active = [&](const RequestCounter::Request& r) { return r.first == root && r.second == active; };
  auto is_reader = [&](XID base) { return std::find(readers.begin(), readers.end(), base) != readers.end(); };
  ActiveWindowTrail out;
  std::vector<std::size_t> step_at;
  for (std::size_t i = 0; i < trail.size(); ++i) {
    if (trail[i].major == kChangeProperty && about_active(trail[i])) step_at.push_back(i);
  }
  out.steps = step_at.size();
  for (std::size_t i = 0; i < trail.size(); ++i) {
    const auto& r = trail[i];
    if (r.major != kGetProperty || !about_active(r) || !is_reader(r.base)) continue;
    ++out.reads;
    if (!step_at.empty() && i > step_at.back()) ++out.reads_after_last_step;
    for (std::size_t s = 1; s < step_at.size(); ++s) {
      const bool between = i > step_at[s - 1] && i < step_at[s];
      if (between && trail[step_at[s]].at - trail[step_at[s - 1]].at < close) ++out.reads_between_close_steps;
    }
  }
  return out;
}

// The resource bases of this process's connections to the server, but the
// recorder's own and `mine` (a test's own client).
inline std::vector<XID> process_connections_but(const RequestCounter& recorder, Display* mine) {
  std::vector<XID> out;
  const XID mine_base = recorder.client_base(mine);
  const auto own = recorder.own_bases();
  for (const auto& [base, pid] : recorder.client_pids()) {
    if (pid == ::getpid() && base != mine_base && std::find(own.begin(), own.end(), base) == own.end())
      out.push_back(base);
  }
  return out;
}

// Records while `activate` runs and until `done` holds and a reader read the
// active window after the manager's last step (the recording comes in
// batches); what the trail shows, nothing when that never came.
inline std::optional<ActiveWindowTrail> record_activation(RequestCounter& recorder, Display* display,
                                                          const std::vector<XID>& readers,
                                                          std::chrono::steady_clock::duration close,
                                                          const std::function<void()>& activate,
                                                          const std::function<bool()>& done) {
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  recorder.keep_trail(true);
  activate();
  std::vector<RequestCounter::Request> trail;
  ActiveWindowTrail seen;
  const bool complete = wait_until(display, [&] {
    auto more = recorder.take_trail();
    trail.insert(trail.end(), more.begin(), more.end());
    seen = active_window_trail(trail, DefaultRootWindow(display), active, readers, close);
    return done() && seen.reads_after_last_step > 0;
  });
  recorder.keep_trail(false);
  if (!complete) return std::nullopt;
  return seen;
}

// Four activations by `client`, of `odd` in odd rounds and `even` in even
// ones, while `going()` holds: in each, the manager names the window in at
// least one step, no reader reads it between two steps closer than `close`,
// and one reads it once after the last. `taken(round)` holds once the
// watcher has taken the round in.
inline void expect_each_activation_read_once(
    RequestCounter& recorder, Client& client, const std::vector<XID>& readers,
    std::chrono::steady_clock::duration close, Window odd, Window even, const std::function<bool(int)>& taken,
    const std::function<bool()>& going = [] { return true; }) {
  for (int round = 1; round <= 4 && going(); ++round) {
    const Window target = round % 2 == 1 ? odd : even;
    const auto seen = record_activation(
        recorder, client.display(), readers, close, [&] { client.send_activate(target); },
        [&] { return taken(round); });
    if (!seen) {
      ADD_FAILURE() << "round " << round << ": no read after the manager's steps";
      return;
    }
    EXPECT_GE(seen->steps, 1u) << round;
    EXPECT_EQ(seen->reads_between_close_steps, 0u) << round;
    EXPECT_EQ(seen->reads_after_last_step, 1u) << round;
  }
}

}  // namespace tessmar::platform::x11::testing
