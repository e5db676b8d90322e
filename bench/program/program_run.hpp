#pragma once
// One run of the real program on the bench's desktop: started with its own
// folders (settings that keep the window hidden at start), watched from a
// separate X client (its overlays, its window "main" and the pixels the
// screen shows), its tray menu clicked over dbusmenu as the panel does, and
// ended with SIGTERM.

#include "desktop_scene.hpp"

#include <X11/Xatom.h>
#include <sys/wait.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/config/app_config.hpp"
#include "core/json/json.hpp"

namespace tessmar::bench::program {

// Where the bench keeps what it saw for a look (TESSMAR_BENCH_DEBUG set):
// the program's log and output of each start, the first frame each open
// counted as painted.
inline std::optional<std::filesystem::path> debug_dir() {
  if (std::getenv("TESSMAR_BENCH_DEBUG") == nullptr) return std::nullopt;
  static const auto dir = [] {
    auto d = std::filesystem::temp_directory_path() / fmt::format("tessmar-program-bench-{}", ::getpid());
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// The program under test: TESSMAR_BENCH_PROGRAM, else the one next to this
// bench (build/bench/.. → build/tessmar).
inline std::filesystem::path program_binary() {
  if (const char* chosen = std::getenv("TESSMAR_BENCH_PROGRAM"); chosen != nullptr && *chosen != '\0') return chosen;
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return self.parent_path().parent_path() / "tessmar";
}

// Runs a program to its end: the wall time from fork to its exit, in
// seconds, and its exit code (-1 when it could not run).
inline std::pair<double, int> timed_run(const std::vector<std::string>& argv,
                                        const std::map<std::string, std::string>& env) {
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return {0, -1};
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return {seconds, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

// The program's folders, with settings that keep window "main" hidden at
// start (the page opens it at launch otherwise).
class ProgramHome {
 public:
  ProgramHome() {
    auto config = core::config::AppConfig::defaults();
    config.general.start_minimized = true;
    const auto folder = home_.data() / "com.tessmar.app";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "store.json") << core::json::Json{{"config", core::json::to_tree(config)}}.dump(2);
  }
  const tt::ProgramHome& home() const { return home_; }
  std::filesystem::path log_file() const { return home_.state() / "com.tessmar.app" / "tessmar.log"; }

 private:
  tt::ProgramHome home_;
};

// A timestamp of the program's log ("[2026-01-02 03:04:05.123456]...") as
// seconds of the system clock; nothing when the line has none.
inline std::optional<double> log_time(const std::string& line) {
  if (line.size() < 28 || line[0] != '[') return std::nullopt;
  std::tm tm{};
  std::istringstream in(line.substr(1, 19));
  in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  if (in.fail()) return std::nullopt;
  tm.tm_isdst = -1;
  const double micros = std::strtod(line.substr(21, 6).c_str(), nullptr);
  return static_cast<double>(std::mktime(&tm)) + micros / 1e6;
}

// The 0xRRGGBB of one pixel of a screen image. Images of 32 bits a pixel
// in the client's own byte order are read straight from their data: the
// library's per-pixel call, over the settings window's 400,000 pixels in
// two images, made one round of the probe take 11-35 ms.
inline std::uint32_t rgb_at(XImage* image, int x, int y) {
  constexpr int kOwnOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  if (image->bits_per_pixel == 32 && image->byte_order == kOwnOrder) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line + x * 4, sizeof pixel);
    return pixel & 0xFFFFFF;
  }
  return static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
}

inline double system_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The log line of the settings page loaded in its (hidden) window.
inline constexpr const char* kPageLoadedLine = "web view loaded tessmar-ui://";

class ProgramRun {
 public:
  ProgramRun(DesktopScene& scene, const ProgramHome& home) : scene_(scene), home_(home) {}
  ~ProgramRun() { stop(); }

  // The program's environment: the desktop's, and TESSMAR_BENCH_PROGRAM_ENV
  // ("NAME=value NAME=value", for trying the web view's own knobs).
  std::map<std::string, std::string> env() const {
    auto env = scene_.env_for(home_.home());
    if (const char* extra = std::getenv("TESSMAR_BENCH_PROGRAM_ENV"); extra != nullptr) {
      std::istringstream in(extra);
      std::string item;
      while (in >> item) {
        if (const auto eq = item.find('='); eq != std::string::npos && eq > 0)
          env[item.substr(0, eq)] = item.substr(eq + 1);
      }
    }
    return env;
  }

  // Starts the program and waits until the screen shows a window dimmed;
  // answers the seconds from exec to that frame.
  Result<double> start_and_wait_dimmed() {
    std::error_code ec;
    std::filesystem::remove(home_.log_file(), ec);
    started_wall_ = system_seconds();
    const auto start = Clock::now();
    process_ = std::make_unique<tt::Process>();
    if (auto r = process_->start({program_binary().string()}, env(), output_file()); !r) return fail(r.error());
    first_overlay_.reset();
    const auto deadline = start + 60s;
    while (Clock::now() < deadline) {
      if (!first_overlay_ && overlay_shows())
        first_overlay_ = std::chrono::duration<double>(Clock::now() - start).count();
      if (scene_.any_probe_dimmed()) return std::chrono::duration<double>(Clock::now() - start).count();
      if (process_->wait(0ms)) return fail("the program ended at start-up (see " + output_file().string() + ")");
      std::this_thread::sleep_for(500us);
    }
    return fail("no dimmed frame within 60 s of the start");
  }

  pid_t pid() const { return process_ ? process_->pid() : -1; }
  std::optional<double> first_overlay_seconds() const { return first_overlay_; }

  // The log's milestones in seconds after exec ("starting", "engine start", ...).
  std::vector<std::pair<std::string, double>> milestones() const {
    static const std::vector<std::pair<std::string, std::string>> marks{
        {"starting", "] tessmar "},
        {"desktop", "X11 desktop on display"},
        {"engine", "engine start:"},
        {"overlay", "overlay window created"},
        {"set-up done", "tessmar is dimming"},
        {"page loaded", kPageLoadedLine},
    };
    std::vector<std::pair<std::string, double>> out;
    std::ifstream in(home_.log_file());
    std::string line;
    std::map<std::string, double> seen;
    while (std::getline(in, line)) {
      for (const auto& [name, text] : marks) {
        if (seen.contains(name) || line.find(text) == std::string::npos) continue;
        if (auto t = log_time(line)) seen[name] = *t - started_wall_;
      }
    }
    for (const auto& [name, text] : marks) {
      if (auto f = seen.find(name); f != seen.end()) out.emplace_back(name, f->second);
    }
    return out;
  }

  // Waits until the hidden page has loaded (its log line), then `settle` more.
  bool wait_page_loaded(std::chrono::seconds settle) {
    const bool loaded = tt::wait_for_text(home_.log_file(), kPageLoadedLine, 60s);
    std::this_thread::sleep_for(settle);
    return loaded;
  }

  // Clicks the tray's "Settings…" and waits until window "main" shows the
  // page; answers the seconds from the click to the painted page.
  Result<double> open_settings_and_wait_painted() {
    auto menu = tray_menu();
    if (!menu) return fail(menu.error());
    auto client = tray::gtk::testing::PanelClient::connect(scene_.bus_address(), nullptr);
    if (!client) return fail(client.error());
    auto layout = (*client)->layout(menu->first, menu->second);
    if (!layout) return fail("cannot read the tray menu: " + layout.error());
    const auto* item = layout->find("Settings\u2026");
    if (item == nullptr) return fail("the tray menu has no Settings\u2026 item");
    auto& c = scene_.client();
    XWindowAttributes root{};
    XGetWindowAttributes(c.display(), c.root(), &root);
    XImage* before = XGetImage(c.display(), c.root(), 0, 0, static_cast<unsigned>(root.width),
                               static_cast<unsigned>(root.height), AllPlanes, ZPixmap);
    if (before == nullptr) return fail("cannot read the screen");
    const auto start = Clock::now();
    if (auto r = (*client)->click(menu->first, menu->second, item->id); !r) {
      XDestroyImage(before);
      return fail("click failed: " + r.error());
    }
    const auto deadline = start + 60s;
    while (Clock::now() < deadline) {
      if (auto read_at = page_painted(before)) {
        XDestroyImage(before);
        return std::chrono::duration<double>(*read_at - start).count();
      }
      std::this_thread::sleep_for(2ms);
    }
    XDestroyImage(before);
    return fail("the settings page never showed within 60 s");
  }

  // Closes window "main" as its close button does and waits until it is hidden.
  Result<void> close_settings() {
    const Window w = main_window();
    if (w == None) return fail("window \"main\" is not managed");
    auto& c = scene_.client();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = c.atom("_NET_CLOSE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;
    XSendEvent(c.display(), c.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(c.display());
    if (!xt::wait_until(
            c.display(), [&] { return !c.viewable(w); }, 20000ms))
      return fail("the window stayed shown");
    scene_.restore_active();
    return {};
  }

  // Ends the program with SIGTERM and waits until it and its children are gone.
  void stop() {
    if (!process_) return;
    if (auto dir = debug_dir()) {
      static int runs = 0;
      ++runs;
      std::error_code ec;
      std::filesystem::copy_file(home_.log_file(), *dir / fmt::format("run-{}.log", runs),
                                 std::filesystem::copy_options::overwrite_existing, ec);
      std::filesystem::copy_file(output_file(), *dir / fmt::format("run-{}.out", runs),
                                 std::filesystem::copy_options::overwrite_existing, ec);
    }
    const pid_t root = process_->pid();
    const auto tree = root > 0 ? process_tree(root) : std::vector<pid_t>{};
    process_->signal(SIGTERM);
    if (!process_->wait(10s)) process_->kill_now();
    process_.reset();
    const auto deadline = Clock::now() + 10s;
    for (pid_t p : tree) {
      while (p != root && alive(p) && process_stat(p) && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    }
    // The bus name and the tray item go with the process.
    std::this_thread::sleep_for(200ms);
  }

  std::filesystem::path output_file() const { return home_.home().dir / "tessmar.out"; }

 private:
  // Whether one of the program's overlays is mapped and shows (opacity > 0).
  bool overlay_shows() {
    auto& c = scene_.client();
    for (Window w : c.stacking()) {
      auto known = overlay_.find(w);
      if (known == overlay_.end()) known = overlay_.emplace(w, c.is_program_overlay(w)).first;
      if (known->second && c.viewable(w) && c.cardinal(w, "_NET_WM_WINDOW_OPACITY").value_or(1) != 0) return true;
    }
    return false;
  }

  // The program's managed window (window "main"), by its _NET_WM_PID. Each
  // client's pid is asked once: the probe runs every 2 ms while a window
  // opens, and asking all 300 clients each time kept the X server busy with
  // the probe, in proportion to the number of windows.
  Window main_window() {
    auto& c = scene_.client();
    const auto ours = static_cast<std::uint32_t>(pid());
    for (Window w : c.root_list("_NET_CLIENT_LIST")) {
      auto known = client_pids_.find(w);
      if (known == client_pids_.end()) known = client_pids_.emplace(w, c.cardinal(w, "_NET_WM_PID")).first;
      if (known->second == ours) return w;
    }
    return None;
  }

  // When the screen was read showing window "main" with the page painted,
  // if it did: where the window lies the screen holds text (a blank or
  // half-built page has none; a dimmed white stays far lighter than the
  // threshold), and most of it differs from what the screen showed there
  // before the open (a window the compositing manager has not drawn yet
  // shows what lay below it). The moment is the read's, not the end of the
  // comparison: that takes tens of milliseconds over a large window.
  std::optional<Clock::time_point> page_painted(XImage* before) {
    const Window w = main_window();
    auto& c = scene_.client();
    if (w == None || !c.viewable(w)) return std::nullopt;
    XWindowAttributes a{};
    if (XGetWindowAttributes(c.display(), w, &a) == 0) return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(c.display(), w, c.root(), 0, 0, &x, &y, &child);
    const int width = std::min(a.width, before->width - x);
    const int height = std::min(a.height, before->height - y);
    if (width <= 0 || height <= 0 || x < 0 || y < 0) return std::nullopt;
    XImage* screen = XGetImage(c.display(), c.root(), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                               AllPlanes, ZPixmap);
    const auto read_at = Clock::now();
    if (screen == nullptr) return std::nullopt;
    int dark = 0;
    int changed = 0;
    for (int py = 0; py < height; ++py) {
      for (int px = 0; px < width; ++px) {
        const auto p = rgb_at(screen, px, py);
        const auto q = rgb_at(before, x + px, y + py);
        const int r = static_cast<int>((p >> 16) & 0xFF);
        const int g = static_cast<int>((p >> 8) & 0xFF);
        const int b = static_cast<int>(p & 0xFF);
        if (std::max({r, g, b}) < 100) ++dark;
        if (p != q) ++changed;
      }
    }
    const bool painted = dark >= 500 && changed >= width * height / 2;
    if (painted && debug_dir()) write_ppm(screen, width, height);
    XDestroyImage(screen);
    return painted ? std::optional(read_at) : std::nullopt;
  }

  // The first frame seen as painted, for a look (TESSMAR_BENCH_DEBUG).
  void write_ppm(XImage* image, int width, int height) {
    static int shots = 0;
    const auto file = *debug_dir() / fmt::format("painted-{}.ppm", ++shots);
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int py = 0; py < height; ++py) {
      for (int px = 0; px < width; ++px) {
        const auto p = rgb_at(image, px, py);
        const char rgb[3] = {static_cast<char>((p >> 16) & 0xFF), static_cast<char>((p >> 8) & 0xFF),
                             static_cast<char>(p & 0xFF)};
        out.write(rgb, 3);
      }
    }
    std::printf("painted frame: %s\n", file.c_str());
  }

  // The bus name and menu path of this run's tray item, as the panel's
  // watcher lists it.
  Result<std::pair<std::string, std::string>> tray_menu() {
    auto client = tray::gtk::testing::PanelClient::connect(scene_.bus_address(), nullptr);
    if (!client) return fail(client.error());
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline) {
      auto items = (*client)->property("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                       "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems");
      if (items) {
        GVariantIter it;
        g_variant_iter_init(&it, items->get());
        const gchar* entry = nullptr;
        while (g_variant_iter_next(&it, "&s", &entry)) {
          const std::string text = entry;
          const auto slash = text.find('/');
          const std::string bus = text.substr(0, slash);
          const std::string path = slash == std::string::npos ? "/StatusNotifierItem" : text.substr(slash);
          auto owner = (*client)->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       "GetConnectionUnixProcessID", g_variant_new("(s)", bus.c_str()));
          if (!owner) continue;
          guint32 owner_pid = 0;
          g_variant_get(owner->get(), "(u)", &owner_pid);
          if (static_cast<pid_t>(owner_pid) != pid()) continue;
          const std::string menu = (*client)->string_property(bus, path, "Menu");
          if (!menu.empty()) return std::pair{bus, menu};
        }
      }
      std::this_thread::sleep_for(100ms);
    }
    return fail("the panel never listed the program's tray item");
  }

  DesktopScene& scene_;
  const ProgramHome& home_;
  std::unique_ptr<tt::Process> process_;
  double started_wall_ = 0;
  std::optional<double> first_overlay_;
  std::unordered_map<Window, bool> overlay_;
  std::unordered_map<Window, std::optional<std::uint32_t>> client_pids_;
};

}  // namespace tessmar::bench::program
