#pragma once
// The desktop the whole-program bench runs on: a private Xvfb at 1920 × 1080
// per display (two displays are two RandR monitors side by side on one
// screen), openbox, picom on the xrender backend (plain, or dimming inactive
// windows itself), Debian's xfce4-panel as the StatusNotifierItem host on a
// private session bus of its own, and white xterms laid out in layers of a grid, so
// that the top layer shows every cell.

#include "support/platform/x11/xvfb_fixture.hpp"

#include <X11/Xutil.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "process_tree.hpp"
#include "support/app/program_fixture.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/threads/thread_cpu.hpp"
#include "support/tray/gtk/fake_panel.hpp"
#include "support/tray/xfce_panel.hpp"

namespace tessmar::bench::program {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace xt = platform::x11::testing;
namespace tt = tessmar::testing;

inline constexpr int kDisplayWidth = 1920;
inline constexpr int kDisplayHeight = 1080;
inline constexpr int kColumns = 5;  // per display
inline constexpr int kRows = 4;
inline constexpr int kCellWidth = 370;
inline constexpr int kCellHeight = 260;
inline constexpr int kLayerShift = 4;  // each layer lies this far right and down of the one below

inline std::string program_path(const std::string& name) { return xt::find_program(name).value_or("/usr/bin/" + name); }

// A point of the screen that shows a window of the top layer which is not
// the active one; it turns darker when that window is dimmed.
struct Probe {
  int x = 0;
  int y = 0;
};

class DesktopScene {
 public:
  struct Options {
    int windows = 20;
    int displays = 1;
  };

  static Result<std::unique_ptr<DesktopScene>> start(Options options) {
    std::unique_ptr<DesktopScene> scene(new DesktopScene);
    scene->options_ = options;
    if (auto r = scene->start_server(); !r) return fail(r.error());
    if (auto r = scene->start_bus_and_panel(); !r) return fail(r.error());
    if (auto r = scene->start_compositor(false); !r) return fail(r.error());
    if (auto r = scene->open_windows(); !r) return fail(r.error());
    return scene;
  }

  ~DesktopScene() {
    stop_compositor();
    xterms_.clear();
    panel_.reset();
    client_.reset();
    server_.reset();
  }

  const Options& options() const { return options_; }
  const std::string& display() const { return server_->display(); }
  const std::string& bus_address() const { return panel_->bus_address(); }
  xt::Client& client() { return *client_; }
  const std::vector<Window>& windows() const { return windows_; }
  Window active_window() const { return active_; }
  const std::vector<Probe>& probes() const { return probes_; }
  pid_t compositor_pid() const { return compositor_ ? compositor_->pid() : -1; }

  // The base environment of a process on this desktop: its own folders
  // under `home`, the display and the bus.
  std::map<std::string, std::string> env_for(const tt::ProgramHome& home) const {
    return home.env(display(), bus_address());
  }

  // Starts picom: plain, or dimming inactive windows by 40 % as the
  // program's default intensity does. Waits until it owns its selection;
  // answers the time from exec to then.
  Result<void> start_compositor(bool inactive_dim) {
    stop_compositor();
    std::vector<std::string> argv{program_path("picom"), "--backend", "xrender", "--config", "/dev/null"};
    if (inactive_dim) argv.insert(argv.end(), {"--inactive-dim", "0.4"});
    compositor_ = std::make_unique<tt::Process>();
    if (auto r = compositor_->start(argv, {{"DISPLAY", display()}, {"PATH", "/usr/bin:/bin"}}); !r)
      return fail(r.error());
    Display* d = client_->display();
    const Atom selection = XInternAtom(d, "_NET_WM_CM_S0", False);
    if (!xt::wait_until(
            d, [&] { return XGetSelectionOwner(d, selection) != None; }, 10000ms))
      return fail("picom did not start");
    return {};
  }

  void stop_compositor() {
    if (!compositor_) return;
    compositor_->signal(SIGTERM);
    if (!compositor_->wait(5s)) compositor_->kill_now();
    compositor_.reset();
    if (!client_) return;
    Display* d = client_->display();
    const Atom selection = XInternAtom(d, "_NET_WM_CM_S0", False);
    xt::wait_until(
        d, [&] { return XGetSelectionOwner(d, selection) == None; }, 5000ms);
  }

  // The green channel of the screen at a point (0 to 255).
  int green_at(int x, int y) {
    XImage* image = XGetImage(client_->display(), client_->root(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return static_cast<int>((pixel >> 8) & 0xFF);
  }

  // Whether a probe shows its window dimmed (darker than the xterm's white
  // by more than a rounding step: the first frame of a fade counts).
  bool any_probe_dimmed() {
    for (const auto& p : probes_) {
      const int g = green_at(p.x, p.y);
      if (g >= 0 && g < 250) return true;
    }
    return false;
  }
  bool all_probes_bright() {
    for (const auto& p : probes_) {
      if (green_at(p.x, p.y) < 250) return false;
    }
    return true;
  }

  // Waits until the X server and the compositing manager are done with the
  // work a start of picom left them (it paints every window as it comes up:
  // seconds with 300 windows), so that a start measured next does not wait
  // for it: neither used more than 2 ms of CPU in the last 300 ms (at most 30 s).
  void wait_settled() {
    auto cpu = [](pid_t pid) {
      double sum = 0;
      for (const auto& [tid, thread] : tt::ThreadTimes::read(pid).threads) sum += thread.seconds;
      return sum;
    };
    const auto deadline = Clock::now() + 30s;
    double before = cpu(server_->server_pid()) + cpu(compositor_pid());
    while (Clock::now() < deadline) {
      std::this_thread::sleep_for(300ms);
      const double now = cpu(server_->server_pid()) + cpu(compositor_pid());
      if (now - before < 0.002) return;
      before = now;
    }
  }

  // Waits until the active window is the top layer's first again (after a
  // window of the program was closed the manager may pick another).
  void restore_active() {
    if (client_->active() != active_) client_->activate(active_);
  }

 private:
  DesktopScene() = default;

  Result<void> start_server() {
    xt::XServer::Options o;
    o.compositor = false;
    o.width = kDisplayWidth * options_.displays;
    o.height = kDisplayHeight;
    // Each xterm is a client of its own; the server's default allows 256.
    o.server_args = {"-maxclients", "1024"};
    auto server = xt::XServer::start(o);
    if (!server) return fail("cannot run a private X server (" + server.error() + ")");
    server_ = std::move(*server);
    if (options_.displays > 1) {
      for (int i = 0; i < options_.displays; ++i) {
        const std::string name = fmt::format("bench-{}", i);
        const std::string geometry =
            fmt::format("{}/508x{}/286+{}+0", kDisplayWidth, kDisplayHeight, i * kDisplayWidth);
        tt::Process xrandr;
        if (auto r = xrandr.start({program_path("xrandr"), "--setmonitor", name, geometry, i == 0 ? "screen" : "none"},
                                  {{"DISPLAY", display()}, {"PATH", "/usr/bin:/bin"}});
            !r)
          return fail("xrandr: " + r.error());
        if (xrandr.wait(10s) != 0) return fail("xrandr --setmonitor failed (x11-xserver-utils)");
      }
    }
    client_ = std::make_unique<xt::Client>(display());
    if (client_->display() == nullptr) return fail("cannot connect to " + display());
    return {};
  }

  // The panel on a private session bus of its own (with its settings
  // daemon); the program runs on that bus.
  Result<void> start_bus_and_panel() {
    auto panel = tray::testing::XfcePanel::start(display());
    if (!panel) return fail("cannot start xfce4-panel as the tray host: " + panel.error());
    panel_ = std::move(*panel);
    return {};
  }

  // Cell `i` of the grid: displays take turns, so that each shows as many
  // windows as the others.
  std::pair<int, int> cell_origin(int i) const {
    const int per_layer = kColumns * kRows * options_.displays;
    const int layer = i / per_layer;
    const int in_layer = i % per_layer;
    const int display = in_layer % options_.displays;
    const int cell = in_layer / options_.displays;
    const int x = display * kDisplayWidth + 40 + (cell % kColumns) * kCellWidth + layer * kLayerShift;
    const int y = 40 + (cell / kColumns) * kCellHeight + layer * kLayerShift;
    return {x, y};
  }

  // The xterms in batches of one layer, each batch mapped before the next
  // starts, so that the last layer lies on top.
  Result<void> open_windows() {
    const auto xterm = xt::find_program("xterm");
    if (!xterm) return fail("xterm is not installed");
    const int per_layer = kColumns * kRows * options_.displays;
    const std::map<std::string, std::string> env{{"DISPLAY", display()},
                                                 {"PATH", "/usr/bin:/bin"},
                                                 {"HOME", xterm_home_.path().string()}};
    for (int first = 0; first < options_.windows; first += per_layer) {
      const int last = std::min(options_.windows, first + per_layer);
      for (int i = first; i < last; ++i) {
        const auto [x, y] = cell_origin(i);
        auto p = std::make_unique<tt::Process>();
        if (auto r = p->start({*xterm, "-bg", "white", "-fg", "black", "-geometry", fmt::format("60x15+{}+{}", x, y),
                               "-e", "sleep", "infinity"},
                              env);
            !r)
          return fail(r.error());
        xterms_.push_back(std::move(p));
      }
      const bool mapped = xt::wait_until(
          client_->display(), [&] { return xterm_clients().size() >= static_cast<std::size_t>(last); }, 60000ms);
      if (!mapped) return fail(fmt::format("only {} of {} xterms came up", xterm_clients().size(), last));
    }
    windows_ = xterm_clients();
    // The top layer: the active window is its first, a probe sits in the
    // middle of another of its windows on every display.
    const int top = ((options_.windows - 1) / per_layer) * per_layer;
    active_ = window_at_cell(top);
    if (active_ == None) return fail("the top layer's first xterm is not managed");
    client_->activate(active_);
    for (int display = 0; display < options_.displays; ++display) {
      const int cell = top + display + options_.displays * (kColumns + 1);  // one row down, one column right
      const int i = cell < options_.windows ? cell : top + display + options_.displays;
      if (i >= options_.windows || i == top) continue;
      const auto [x, y] = cell_origin(i);
      probes_.push_back({x + 180, y + 140});
    }
    if (probes_.empty()) return fail("no inactive window to probe");
    return {};
  }

  std::vector<Window> xterm_clients() const {
    std::vector<Window> out;
    for (Window w : client_->root_list("_NET_CLIENT_LIST")) {
      auto klass = client_->wm_class(w);
      if (klass && klass->second == "XTerm") out.push_back(w);
    }
    return out;
  }

  // The managed xterm whose frame's top-left corner lies where cell `i` put it.
  Window window_at_cell(int i) const {
    const auto [x, y] = cell_origin(i);
    for (Window w : xterm_clients()) {
      int rx = 0;
      int ry = 0;
      Window child = None;
      XTranslateCoordinates(client_->display(), client_->frame_of(w), client_->root(), 0, 0, &rx, &ry, &child);
      if (std::abs(rx - x) <= 2 && std::abs(ry - y) <= 2) return w;
    }
    return None;
  }

  Options options_;
  std::unique_ptr<xt::XServer> server_;
  std::unique_ptr<xt::Client> client_;
  std::unique_ptr<tray::testing::XfcePanel> panel_;
  tt::TempDir xterm_home_;
  std::unique_ptr<tt::Process> compositor_;
  std::vector<std::unique_ptr<tt::Process>> xterms_;
  std::vector<Window> windows_;
  Window active_ = None;
  std::vector<Probe> probes_;
};

}  // namespace tessmar::bench::program
