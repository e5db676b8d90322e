#pragma once
// Test support: a private X server (Xvfb) with a window manager (openbox)
// and a compositing manager (picom), and a tiny Xlib client that makes
// windows the way applications do. Header-only, for the backend's tests.

#include "platform/x11/xlib.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "result.hpp"
#include "support/patience.hpp"

namespace tessmar::platform::x11::testing {

using namespace std::chrono_literals;
using ::tessmar::testing::kPatience;

// The program's path through PATH; nothing when it is not installed.
inline std::optional<std::string> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

// A child process that ends with the test process (SIGTERM when its parent
// thread dies) and is stopped by the destructor.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { stop(); }

  // Starts `argv` with DISPLAY set to `display` (unless empty); stdout and
  // stderr go to /dev/null; `keep_fd` stays open in the child.
  Result<void> start(const std::vector<std::string>& argv, const std::string& display, int keep_fd = -1) {
    auto program = find_program(argv.at(0));
    if (!program) return fail(argv[0] + " is not installed");
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "DISPLAY=", 8) != 0) env_text.emplace_back(*e);
    }
    if (!display.empty()) env_text.push_back("DISPLAY=" + display);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) return fail("fork failed");
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(127);
      const int null_fd = ::open("/dev/null", O_RDWR);
      ::dup2(null_fd, 0);
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keep_fd) ::close(fd);
      }
      ::execve(program->c_str(), args.data(), env.data());
      ::_exit(127);
    }
    return {};
  }

  // The process id; -1 when not running.
  pid_t pid() const { return pid_; }

  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

namespace detail {

struct TestDisplays {
  std::mutex mutex;
  std::set<Display*> open;
  XErrorHandler previous = nullptr;
};

inline TestDisplays& test_displays() {
  static TestDisplays displays;
  return displays;
}

inline int on_test_display_error(Display* display, XErrorEvent* event) {
  auto& displays = test_displays();
  XErrorHandler previous = nullptr;
  {
    std::lock_guard lock(displays.mutex);
    const bool vanished = event->error_code == BadWindow || event->error_code == BadDrawable;
    if (vanished && displays.open.contains(display)) return 0;
    previous = displays.previous;
  }
  return previous != nullptr ? previous(display, event) : 0;
}

// The displays, with their error handler installed (once).
inline TestDisplays& test_displays_handled() {
  auto& displays = test_displays();
  static std::once_flag once;
  std::call_once(once, [&] {
    XErrorHandler previous = XSetErrorHandler(on_test_display_error);
    std::lock_guard lock(displays.mutex);
    displays.previous = previous;
  });
  return displays;
}

}  // namespace detail

// A connection of the test's own side. It reads windows other clients own
// (the program's overlays and patches come and go), and a request about a
// window that went away meanwhile fails: on these connections that error is
// ignored (the read answers nothing, as for an unset property) instead of
// Xlib's default handler ending the test process. Other errors, and those of
// connections not opened here, go to the handler installed before. Closed
// with `close_display`.
inline Display* open_display(const std::string& name) {
  auto& displays = detail::test_displays_handled();
  Display* display = XOpenDisplay(name.c_str());
  if (display != nullptr) {
    std::lock_guard lock(displays.mutex);
    displays.open.insert(display);
  }
  return display;
}

inline void close_display(Display* display) {
  if (display == nullptr) return;
  auto& displays = detail::test_displays();
  XCloseDisplay(display);
  std::lock_guard lock(displays.mutex);
  displays.open.erase(display);
}

// Polls `condition` until it holds or `timeout` passed, waiting on `display`'s
// connection (any event wakes it) in between.
inline bool wait_until(Display* display, const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    ::poll(&fd, 1, 10);
    XEvent event;
    while (XPending(display) > 0) XNextEvent(display, &event);
  }
}

// Asks the window manager for the frame extents of `probe` (a window of
// `display`, never mapped, that selects PropertyChangeMask) and waits for the
// answer, which the manager sends once it has handled every event that came
// before. A request sent before the manager listens is lost: it is sent again
// every `resend` until the answer comes or `timeout` passed.
inline bool manager_answers(Display* display, Window probe, std::chrono::milliseconds timeout,
                            std::chrono::milliseconds resend = kPatience) {
  struct Match {
    Window window;
    Atom atom;
  } match{probe, XInternAtom(display, "_NET_FRAME_EXTENTS", False)};
  auto is_answer = [](Display*, XEvent* event, XPointer arg) -> Bool {
    const auto* m = reinterpret_cast<const Match*>(arg);
    return event->type == PropertyNotify && event->xproperty.window == m->window && event->xproperty.atom == m->atom;
  };
  XEvent event;
  while (XCheckIfEvent(display, &event, is_answer, reinterpret_cast<XPointer>(&match))) {
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    const auto again = std::min(deadline, std::chrono::steady_clock::now() + resend);
    for (;;) {
      if (XCheckIfEvent(display, &event, is_answer, reinterpret_cast<XPointer>(&match))) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(again - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(left.count()));
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

// The X server and its managers.
class XServer {
 public:
  struct Options {
    bool window_manager = true;
    bool compositor = true;
    int width = 1280;
    int height = 800;
    // Arguments added to the compositing manager's own.
    std::vector<std::string> compositor_args = {};
    // RandR monitors (x, y, width, height) dividing the screen, the first
    // one primary and holding the screen's output; none: one monitor, the
    // whole screen.
    std::vector<std::array<int, 4>> monitors = {};
    // Arguments added to the X server's own ("-extension NAME" leaves one out).
    std::vector<std::string> server_args = {};
  };

  static Result<std::unique_ptr<XServer>> start(Options options) {
    std::unique_ptr<XServer> server(new XServer);
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return fail("pipe failed");
    server->options_ = options;
    const std::string geometry = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    std::vector<std::string> argv{"Xvfb",      "-displayfd", std::to_string(pipe_fds[1]),
                                  "-screen",   "0",          geometry,
                                  "-nolisten", "tcp",        "-noreset"};
    argv.insert(argv.end(), options.server_args.begin(), options.server_args.end());
    auto started = server->xvfb_.start(argv, "", pipe_fds[1]);
    ::close(pipe_fds[1]);
    if (!started) {
      ::close(pipe_fds[0]);
      return fail(started.error());
    }
    // Xvfb writes its display number once it accepts connections; the pipe
    // closes without it when Xvfb ends. A loaded machine may take a while.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd fd{pipe_fds[0], POLLIN, 0};
      if (::poll(&fd, 1, 100) > 0) {
        char buffer[32];
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
      }
    }
    ::close(pipe_fds[0]);
    if (number.find('\n') == std::string::npos) {
      return fail(server->xvfb_.running() ? "Xvfb did not name its display in time" : "Xvfb ended as it started");
    }
    server->display_ = ":" + number.substr(0, number.find('\n'));
    server->control_ = open_display(server->display_);
    if (server->control_ == nullptr) return fail("cannot connect to Xvfb at " + server->display_);
    Display* d = server->control_;
    XSelectInput(d, DefaultRootWindow(d), PropertyChangeMask | SubstructureNotifyMask);
    if (auto r = server->set_monitors(); !r) return fail(r.error());
    if (options.window_manager) {
      if (auto r = server->wm_.start({"openbox"}, server->display_); !r) return fail(r.error());
      const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
      const bool ready = wait_until(d, [&] {
        if (!server->wm_.running()) return true;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data);
        if (data != nullptr) XFree(data);
        return count == 1;
      });
      if (!ready || !server->wm_.running()) return fail("openbox did not start");
      // openbox names its check window before it handles requests: a window
      // mapped in between was never managed. Ready is when it answers.
      XSetWindowAttributes attributes{};
      attributes.event_mask = PropertyChangeMask;
      const Window probe = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                         CopyFromParent, CWEventMask, &attributes);
      const bool answers = manager_answers(d, probe, kPatience, 100ms);
      XDestroyWindow(d, probe);
      XSync(d, False);
      if (!answers) return fail("openbox does not answer");
    }
    if (options.compositor) {
      if (auto r = server->start_compositor(); !r) return fail(r.error());
    }
    return server;
  }

  // Divides the screen into the options' monitors (before the managers
  // start, so that they see them from the first).
  Result<void> set_monitors() {
    if (options_.monitors.empty()) return {};
    Display* d = control_;
    const Window root = DefaultRootWindow(d);
    XRRScreenResources* resources = XRRGetScreenResources(d, root);
    if (resources == nullptr || resources->noutput < 1) {
      if (resources != nullptr) XRRFreeScreenResources(resources);
      return fail("the X server has no RandR output to divide");
    }
    const RROutput output = resources->outputs[0];
    XRRFreeScreenResources(resources);
    for (std::size_t i = 0; i < options_.monitors.size(); ++i) {
      const auto& [x, y, width, height] = options_.monitors[i];
      XRRMonitorInfo* monitor = XRRAllocateMonitor(d, i == 0 ? 1 : 0);
      if (monitor == nullptr) return fail("cannot allocate a RandR monitor");
      const std::string name = "TESSMAR-" + std::to_string(i + 1);
      monitor->name = XInternAtom(d, name.c_str(), False);
      monitor->primary = i == 0 ? True : False;
      monitor->x = x;
      monitor->y = y;
      monitor->width = width;
      monitor->height = height;
      monitor->mwidth = width * 254 / 960;  // 96 dots per inch
      monitor->mheight = height * 254 / 960;
      if (i == 0) monitor->outputs[0] = output;
      XRRSetMonitor(d, root, monitor);
      XRRFreeMonitors(monitor);
    }
    XSync(d, False);
    int count = 0;
    XRRMonitorInfo* set = XRRGetMonitors(d, root, True, &count);
    if (set != nullptr) XRRFreeMonitors(set);
    if (count != static_cast<int>(options_.monitors.size()))
      return fail("the X server shows " + std::to_string(count) + " monitors, not " +
                  std::to_string(options_.monitors.size()));
    return {};
  }

  ~XServer() {
    close_display(control_);
    compositor_.stop();
    wm_.stop();
    xvfb_.stop();
  }

  const std::string& display() const { return display_; }

  // The processes' ids (-1 when one does not run), for benchmarks that
  // read what they cost.
  pid_t server_pid() const { return xvfb_.pid(); }
  pid_t window_manager_pid() const { return wm_.pid(); }
  pid_t compositor_pid() const { return compositor_.pid(); }

  // Ends the compositing manager and waits until its selection is gone.
  void stop_compositor() {
    compositor_.stop();
    Display* d = control_;
    const Atom selection = XInternAtom(d, "_NET_WM_CM_S0", False);
    wait_until(d, [&] { return XGetSelectionOwner(d, selection) == None; });
  }

  // Starts the compositing manager (picom on the xrender backend, with the
  // options' arguments) and waits until it owns its selection.
  Result<void> start_compositor() {
    std::vector<std::string> argv{"picom", "--backend", "xrender", "--config", "/dev/null"};
    argv.insert(argv.end(), options_.compositor_args.begin(), options_.compositor_args.end());
    if (auto r = compositor_.start(argv, display_); !r) return fail(r.error());
    Display* d = control_;
    const Atom selection = XInternAtom(d, "_NET_WM_CM_S0", False);
    const bool owned =
        wait_until(d, [&] { return !compositor_.running() || XGetSelectionOwner(d, selection) != None; });
    if (!owned || !compositor_.running()) return fail("picom did not start");
    return {};
  }

 private:
  XServer() = default;
  Options options_;
  Child xvfb_;
  Child wm_;
  Child compositor_;
  std::string display_;
  Display* control_ = nullptr;
};

// The server every test of the binary shares (with openbox and picom),
// started on first use; nullptr with the reason in `why` when it cannot run.
inline XServer* shared_server(std::string* why) {
  static std::string failure;
  static std::unique_ptr<XServer> server = [] {
    auto started = XServer::start({});
    if (!started) {
      failure = started.error();
      return std::unique_ptr<XServer>();
    }
    return std::move(*started);
  }();
  if (!server && why != nullptr) *why = failure;
  return server.get();
}

// An application's side: its own connection, making and managing windows.
class Client {
 public:
  explicit Client(const std::string& display) : display_(open_display(display)) {
    if (display_ != nullptr) XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
  }
  ~Client() {
    if (display_ == nullptr) return;
    for (Window w : windows_) XDestroyWindow(display_, w);
    if (probe_ != None) XDestroyWindow(display_, probe_);
    XSync(display_, False);
    close_display(display_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  Display* display() const { return display_; }
  Window root() const { return DefaultRootWindow(display_); }
  Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

  struct WindowDescription {
    std::string klass = "Demo";
    std::uint32_t pid = 0;  // 0: no _NET_WM_PID
    int x = 0;
    int y = 0;
    int width = 200;
    int height = 150;
    unsigned long background = 0xFFFFFF;
    bool fullscreen = false;
    std::optional<std::string> type;  // a _NET_WM_WINDOW_TYPE_* name
  };

  // Creates and maps a window and waits until the manager manages it.
  Window make_window(const WindowDescription& window_description) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = window_description.background;
    attributes.event_mask = StructureNotifyMask | PropertyChangeMask;
    const Window w =
        XCreateWindow(display_, root(), window_description.x, window_description.y,
                      static_cast<unsigned>(window_description.width), static_cast<unsigned>(window_description.height),
                      0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    std::string instance = window_description.klass;
    for (auto& ch : instance) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    XClassHint hint{instance.data(), const_cast<char*>(window_description.klass.c_str())};
    XSetClassHint(display_, w, &hint);
    XStoreName(display_, w, window_description.klass.c_str());
    // Placed where asked, as a program that remembers its position does.
    XSizeHints size{};
    size.flags = USPosition | USSize;
    size.x = window_description.x;
    size.y = window_description.y;
    size.width = window_description.width;
    size.height = window_description.height;
    XSetWMNormalHints(display_, w, &size);
    if (window_description.pid != 0) {
      const unsigned long pid = window_description.pid;
      XChangeProperty(display_, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    if (window_description.fullscreen) {
      const unsigned long state = atom("_NET_WM_STATE_FULLSCREEN");
      XChangeProperty(display_, w, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&state), 1);
    }
    if (window_description.type) {
      const unsigned long type = atom(window_description.type->c_str());
      XChangeProperty(display_, w, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&type), 1);
    }
    XMapWindow(display_, w);
    XFlush(display_);
    windows_.push_back(w);
    wait_until(display_, [&] { return managed(w) && viewable(w); });
    if (window_description.fullscreen) {
      // The initial state is sometimes not applied by a busy manager; asking
      // again as a running program does settles it.
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = w;
      event.xclient.message_type = atom("_NET_WM_STATE");
      event.xclient.format = 32;
      event.xclient.data.l[0] = 1;  // add
      event.xclient.data.l[1] = static_cast<long>(atom("_NET_WM_STATE_FULLSCREEN"));
      event.xclient.data.l[3] = 2;
      XSendEvent(display_, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
      XFlush(display_);
      wait_until(display_, [&] { return has_state(w, "_NET_WM_STATE_FULLSCREEN"); });
    }
    return w;
  }

  // A window's WM_CLASS (instance, class); nothing when unset.
  std::optional<std::pair<std::string, std::string>> wm_class(Window w) const {
    XClassHint hint{};
    if (XGetClassHint(display_, w, &hint) == 0) return std::nullopt;
    std::pair<std::string, std::string> out{hint.res_name != nullptr ? hint.res_name : "",
                                            hint.res_class != nullptr ? hint.res_class : ""};
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return out;
  }

  // Whether a window is one of the program's overlays (not a patch).
  bool is_program_overlay(Window w) const {
    return wm_class(w) == std::pair<std::string, std::string>{"tessmar-overlay", "tessmar"};
  }

  // A window's CARDINAL property (its first value); nothing when unset.
  std::optional<std::uint32_t> cardinal(Window w, const char* property) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<std::uint32_t> out;
    if (XGetWindowProperty(display_, w, atom(property), 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        count == 1) {
      out = static_cast<std::uint32_t>(*reinterpret_cast<const unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return out;
  }

  bool has_state(Window w, const char* state) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display_, w, atom("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
      const auto* atoms = reinterpret_cast<const unsigned long*>(data);
      for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == atom(state);
    }
    if (data != nullptr) XFree(data);
    return found;
  }

  void destroy_window(Window w) {
    XDestroyWindow(display_, w);
    std::erase(windows_, w);
    XSync(display_, False);
    wait_until(display_, [&] { return !managed(w); });
  }

  std::vector<Window> root_list(const char* property) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<Window> out;
    if (XGetWindowProperty(display_, root(), atom(property), 0, 4096, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      out.assign(values, values + count);
    }
    if (data != nullptr) XFree(data);
    return out;
  }

  bool managed(Window w) const {
    auto list = root_list("_NET_CLIENT_LIST");
    return std::find(list.begin(), list.end(), w) != list.end();
  }

  bool viewable(Window w) const {
    XWindowAttributes a{};
    return XGetWindowAttributes(display_, w, &a) != 0 && a.map_state == IsViewable;
  }

  std::optional<Window> active() const {
    auto list = root_list("_NET_ACTIVE_WINDOW");
    if (list.empty() || list.front() == None) return std::nullopt;
    return list.front();
  }

  // Asks the manager to activate (focus and raise) a window, as a pager does.
  // A request that comes while the manager is still busy with a window just
  // mapped may be dropped, so it is repeated until it took (within kPatience).
  void activate(Window w) {
    // The manager may still be settling the focus of a window just mapped
    // (it focuses new windows, and names the active window only once the
    // focus arrived): a window active already may not stay so. Only after
    // that does the active window tell that this request was handled.
    settle_manager();
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      send_activate(w);
      if (wait_until(
              display_, [&] { return active() == w; }, 200ms))
        return;
    }
  }

  void send_activate(Window w) { send_to_manager(w, "_NET_ACTIVE_WINDOW", {2, CurrentTime}); }

  // Asks the manager to move a window to another workspace, as a pager does.
  void move_to_desktop(Window w, long desktop) { send_to_manager(w, "_NET_WM_DESKTOP", {desktop, 2}); }

  // Asks the manager to close a window, as a pager does (the window's own
  // close button does the same).
  void close(Window w) { send_to_manager(w, "_NET_CLOSE_WINDOW", {CurrentTime, 2}); }

  // The workspace the manager shows, and the one a window is on.
  std::optional<std::uint32_t> current_desktop() const { return cardinal(root(), "_NET_CURRENT_DESKTOP"); }
  std::optional<std::uint32_t> desktop_of(Window w) const { return cardinal(w, "_NET_WM_DESKTOP"); }

  // A client message about window `w` to the manager (EWMH: sent to the root).
  void send_to_manager(Window w, const char* type, std::initializer_list<long> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    int i = 0;
    for (long value : data) event.xclient.data.l[i++] = value;
    XSendEvent(display_, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display_);
  }

  // Waits until the window manager has handled every event that came before
  // this call: it answers a frame-extents request (on a window of ours that
  // is never mapped) after everything queued before it. Nothing without a
  // manager; false when it did not answer in `timeout`.
  bool settle_manager(std::chrono::milliseconds timeout = kPatience) {
    if (root_list("_NET_SUPPORTING_WM_CHECK").empty()) return true;
    if (probe_ == None) {
      XSetWindowAttributes attributes{};
      attributes.event_mask = PropertyChangeMask;
      probe_ = XCreateWindow(display_, root(), 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask,
                             &attributes);
    }
    return manager_answers(display_, probe_, timeout);
  }

  // The top-level ancestor (the manager's frame) of a window.
  Window frame_of(Window w) const {
    Window current = w;
    for (;;) {
      Window root_return = None;
      Window parent = None;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(display_, current, &root_return, &parent, &children, &count) == 0) return None;
      if (children != nullptr) XFree(children);
      if (parent == root_return) return current;
      current = parent;
    }
  }

  // The root's children, bottom to top.
  std::vector<Window> stacking() const {
    Window root_return = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (XQueryTree(display_, root(), &root_return, &parent, &children, &count) != 0) {
      out.assign(children, children + count);
    }
    if (children != nullptr) XFree(children);
    return out;
  }

 private:
  Display* display_;
  std::vector<Window> windows_;
  Window probe_ = None;  // settle_manager's
};

}  // namespace tessmar::platform::x11::testing
