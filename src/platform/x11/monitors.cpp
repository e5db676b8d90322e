#include "platform/x11/monitors.hpp"

#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <memory>

#include "platform/x11/errors.hpp"

namespace tessmar::platform::x11 {
namespace {

struct MonitorsDeleter {
  void operator()(XRRMonitorInfo* info) const { XRRFreeMonitors(info); }
};

// The monitors; their names (one more round trip each) only when `named`.
std::vector<Monitor> read_monitors(const Connection& connection, bool named) {
  std::vector<Monitor> monitors;
  if (connection.dead()) return monitors;
  Display* display = connection.display();
  if (connection.has_randr_monitors()) {
    ErrorTrap trap(display);
    int count = 0;
    const std::unique_ptr<XRRMonitorInfo, MonitorsDeleter> held{
        XRRGetMonitors(display, connection.root(), True, &count)};
    const XRRMonitorInfo* info = held.get();
    for (int i = 0; info != nullptr && i < count; ++i) {
      Monitor m;
      m.x = info[i].x;
      m.y = info[i].y;
      m.width = info[i].width;
      m.height = info[i].height;
      m.primary = info[i].primary != 0;
      if (named && info[i].name != None) {
        if (const XMemory<char> name{XGetAtomName(display, info[i].name)}) m.name = name.get();
      }
      if (info[i].noutput > 0 && info[i].outputs != nullptr) m.output = static_cast<std::uint32_t>(info[i].outputs[0]);
      monitors.push_back(std::move(m));
    }
  }
  // A connection lost during the request answers nothing at all.
  if (connection.dead()) return {};
  if (monitors.empty()) {
    Monitor whole;
    whole.width = DisplayWidth(display, connection.screen());
    whole.height = DisplayHeight(display, connection.screen());
    whole.primary = true;
    whole.name = DisplayString(display);
    monitors.push_back(std::move(whole));
  }
  // The primary monitor first; RandR may mark none (then the first one is).
  auto primary = std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
  if (primary != monitors.end()) std::rotate(monitors.begin(), primary, primary + 1);
  return monitors;
}

}  // namespace

// The monitors with their names, through the root cache when the connection
// keeps one.
static const std::vector<Monitor>* cached_monitors(const Connection& connection) {
  if (!connection.tracks_root() || connection.dead()) return nullptr;
  RootCache& cache = connection.root_cache();
  if (!cache.monitors) {
    auto fresh = read_monitors(connection, true);
    connection.discard_queued_events();  // older than the reply
    if (connection.dead()) return nullptr;
    cache.monitors = std::move(fresh);
  }
  return &*cache.monitors;
}

std::vector<Monitor> read_monitors(const Connection& connection) {
  if (const auto* cached = cached_monitors(connection)) return *cached;
  return read_monitors(connection, true);
}

Origin primary_origin(const Connection& connection) {
  if (const auto* cached = cached_monitors(connection)) {
    if (cached->empty()) return {};
    return {cached->front().x, cached->front().y};
  }
  auto monitors = read_monitors(connection, false);
  if (monitors.empty()) return {};
  return {monitors.front().x, monitors.front().y};
}

}  // namespace tessmar::platform::x11
