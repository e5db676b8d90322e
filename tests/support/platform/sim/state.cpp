/*
 * Answers questions about the z-order that app windows and overlays share, and turns it into
 * window rows. The two kinds live in separate maps but draw on one range of numbers, so a number
 * names at most one entry. Nothing here locks: the mutex is not recursive, and callers already
 * hold it.
 */
#include "support/platform/sim/state.hpp"

#include <algorithm>

namespace tessmar::platform::sim {

std::string OverlayCall::text() const {
  std::string out = label + " " + op;
  if (!args.empty()) out += " " + args;
  return out;
}

const SimApp* State::app(std::int32_t pid) const {
  for (const auto& a : apps)
    if (a.pid == pid) return &a;
  return nullptr;
}

std::size_t State::app_index(std::int32_t pid) const {
  for (std::size_t i = 0; i < apps.size(); ++i)
    if (apps[i].pid == pid) return i;
  return apps.size();
}

bool State::number_in_use(std::int64_t number) const {
  // Without the range check the cast would wrap: 4294967307 would be taken for window 11.
  return overlays.contains(number) ||
         (number >= 0 && number <= UINT32_MAX && windows.contains(static_cast<std::uint32_t>(number)));
}

bool State::entry_on_screen(std::int64_t number) const {
  if (auto it = overlays.find(number); it != overlays.end()) return it->second.state.on_screen;
  if (number < 0 || number > UINT32_MAX) return false;
  auto it = windows.find(static_cast<std::uint32_t>(number));
  return it != windows.end() && it->second.on_screen;
}

void State::z_remove(std::int64_t number) { std::erase(z, number); }

std::optional<std::size_t> State::z_on_screen_index(std::int64_t number) const {
  for (std::size_t i = 0; i < z.size(); ++i)
    if (z[i] == number) return entry_on_screen(number) ? std::optional<std::size_t>(i) : std::nullopt;
  return std::nullopt;
}

std::vector<WindowRow> State::rows() const {
  std::vector<WindowRow> out;
  // An unavailable list comes out empty, just like a desktop with nothing on screen.
  if (!window_list_available) return out;
  for (auto number : z) {
    if (auto it = overlays.find(number); it != overlays.end()) {
      const auto& o = it->second.state;
      if (!o.on_screen) continue;
      out.push_back(WindowRow{own_name, o.frame, o.number, own_pid, 0});
      continue;
    }
    auto it = windows.find(static_cast<std::uint32_t>(number));
    if (it == windows.end() || !it->second.on_screen) continue;
    const auto& w = it->second;
    // A fault leaves its field unset but keeps the row, so callers meet incomplete rows in their
    // usual z position.
    const auto& f = w.row_faults;
    WindowRow row;
    const SimApp* a = app(w.pid);
    if (!f.no_owner_name && a && a->owner_name) row.owner_name = a->owner_name;
    if (!f.no_bounds) row.bounds = w.bounds;
    if (!f.no_number) row.number = w.wid;
    if (!f.no_pid) row.owner_pid = w.pid;
    if (!f.no_layer) row.layer = w.layer;
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<Rect> State::display_frames() const {
  std::vector<Rect> out;
  const double h0 = screens.empty() ? 0 : screens.front().height;
  // Flips y about the first screen's height: with h0 900, a screen 500 high at origin_y 900 lands
  // at 900 - 900 - 500 = -500, above the primary.
  for (const auto& s : screens) out.push_back(Rect{s.origin_x, h0 - s.origin_y - s.height, s.width, s.height});
  return out;
}

void State::record(const std::string& label, std::string op, std::string args, bool after_destroy) {
  calls.push_back(OverlayCall{label, std::move(op), std::move(args), after_destroy});
  if (!main_loop.is_main_thread()) ++off_main_thread_calls;
}

void State::enqueue(std::thread::id thread, Delivery delivery) {
  // Indexing creates the queue for a thread that has none yet. Run loops and settle() share one
  // condition variable, so waking a single waiter could miss the thread meant.
  loops[thread].queue.push_back(std::move(delivery));
  cv.notify_all();
}

}  // namespace tessmar::platform::sim
