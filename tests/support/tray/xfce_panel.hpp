#pragma once
// Test support: a real desktop panel, Debian's xfce4-panel, whose systray
// plugin hosts StatusNotifierItems (it owns org.kde.StatusNotifierWatcher)
// and draws their menus from their dbusmenu. It runs on a given X server, on
// a private session bus, and in private XDG folders that hold the layout
// `kXfcePanelLayout`. The panel reads its settings from xfconfd, which the
// bus starts on demand from its one service file. Header-only, for the shell's tests.

#include <gio/gio.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "result.hpp"
#include "support/bus.hpp"
#include "support/patience.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/tray/gtk/fake_panel.hpp"
#include "support/tray/xfce_panel_layout.hpp"

namespace tessmar::tray::testing {

using namespace std::chrono_literals;

inline constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

// Debian's xfconfd (it lives in the architecture's library folder); nothing when it is not installed.
inline std::optional<std::filesystem::path> find_xfconfd() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", ec)) {
    auto candidate = entry.path() / "xfce4/xfconf/xfconfd";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

class XfcePanel {
 public:
  // Starts the panel on `display` and waits until its systray owns the watcher's name.
  static Result<std::unique_ptr<XfcePanel>> start(const std::string& display) {
    if (::access(kProgram, X_OK) != 0) return fail("xfce4-panel is not installed");
    auto xfconfd = find_xfconfd();
    if (!xfconfd) return fail("xfconfd (package xfconf) is not installed");
    std::unique_ptr<XfcePanel> panel(new XfcePanel);
    if (auto r = panel->make_folders(); !r) return fail(r.error());
    panel->env_ = panel->environment(display);
    // The bus starts xfconfd with an environment of its own: the panel's folders.
    std::vector<std::string> xfconf{"/usr/bin/env"};
    for (const auto& [name, value] : panel->env_) xfconf.push_back(name + "=" + value);
    xfconf.push_back(xfconfd->string());
    auto bus = tessmar::testing::SessionBus::start({{"org.xfce.Xfconf", xfconf}});
    if (!bus) return fail("the panel's bus: " + bus.error());
    panel->bus_ = std::move(*bus);
    panel->env_["DBUS_SESSION_BUS_ADDRESS"] = panel->bus_->address();
    if (auto r = panel->run(); !r) return fail(r.error());
    return panel;
  }

  ~XfcePanel() { (void)stop(); }

  // Ends the panel (the bus and its settings stay) and waits until the
  // watcher's name is gone: its plug-ins end after it.
  Result<void> stop() {
    if (!process_) return {};
    process_->signal(SIGTERM);
    const bool ended = process_->wait().has_value();
    process_.reset();
    if (!ended) return fail("xfce4-panel did not end");
    return wait_for_watcher(false);
  }

  // Starts the panel (again) on its bus and waits until its systray owns the watcher's name.
  Result<void> run() {
    if (process_) return fail("xfce4-panel runs already");
    process_.emplace();
    if (auto r = process_->start({kProgram}, env_, output_file()); !r) return fail(r.error());
    if (auto r = wait_for_watcher(true); !r) return fail(r.error() + "\n" + output());
    return {};
  }

  const std::string& bus_address() const { return bus_->address(); }

  // What the panel and its plug-ins printed, for failure messages.
  std::string output() const { return "xfce4-panel said:\n" + tessmar::testing::TempDir::read(output_file()); }

  // The items the panel's watcher lists (RegisteredStatusNotifierItems), read through `client`.
  Result<std::vector<gtk::testing::Watcher::Item>> items(gtk::testing::PanelClient& client) const {
    auto value = client.property(kWatcherName, "/StatusNotifierWatcher", kWatcherName, "RegisteredStatusNotifierItems");
    if (!value) return fail(value.error());
    std::vector<gtk::testing::Watcher::Item> out;
    GVariantIter it;
    g_variant_iter_init(&it, value->get());
    const gchar* entry = nullptr;
    while (g_variant_iter_next(&it, "&s", &entry)) {
      // "bus name/object path", or a bus name alone for an item at the usual path.
      const std::string text = entry;
      const auto slash = text.find('/');
      if (slash == std::string::npos) {
        out.push_back({text, "/StatusNotifierItem"});
      } else {
        out.push_back({text.substr(0, slash), text.substr(slash)});
      }
    }
    return out;
  }

 private:
  XfcePanel() = default;

  std::filesystem::path output_file() const { return dir_ / "panel.out"; }

  // The home and XDG folders, and the layout in the panel's settings channel.
  Result<void> make_folders() {
    std::error_code ec;
    for (const char* sub : {"config", "data", "cache", "state", "runtime"}) {
      std::filesystem::create_directories(dir_ / sub, ec);
      if (ec) return fail("cannot create " + (dir_ / sub).string() + ": " + ec.message());
    }
    std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all, ec);
    const auto channels = dir_ / "config/xfce4/xfconf/xfce-perchannel-xml";
    std::filesystem::create_directories(channels, ec);
    if (ec) return fail("cannot create " + channels.string() + ": " + ec.message());
    std::ofstream(channels / "xfce4-panel.xml") << kXfcePanelLayout;
    if (!std::filesystem::exists(channels / "xfce4-panel.xml"))
      return fail("cannot write the panel's layout in " + channels.string());
    return {};
  }

  // The environment of the panel and of its xfconfd: the private folders,
  // the display, no accessibility bus, a system bus where there is none (the
  // clock asks the login manager), and GLib kept from asking the bus for
  // services we do not give it (settings and file system daemons).
  std::map<std::string, std::string> environment(const std::string& display) const {
    return {
        {"PATH", "/usr/bin:/bin"},
        {"HOME", dir_.path().string()},
        {"XDG_CONFIG_HOME", (dir_ / "config").string()},
        {"XDG_DATA_HOME", (dir_ / "data").string()},
        {"XDG_CACHE_HOME", (dir_ / "cache").string()},
        {"XDG_STATE_HOME", (dir_ / "state").string()},
        {"XDG_RUNTIME_DIR", (dir_ / "runtime").string()},
        {"DISPLAY", display},
        {"GDK_BACKEND", "x11"},
        {"NO_AT_BRIDGE", "1"},
        {"GSETTINGS_BACKEND", "memory"},
        {"GIO_USE_VFS", "local"},
        {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (dir_ / "runtime/no-system-bus").string()},
    };
  }

  static constexpr const char* kProgram = "/usr/bin/xfce4-panel";

  // Waits until the watcher's name has an owner (`owned`) or none: the bus's
  // NameOwnerChanged signal, or the name so already when asked after subscribing.
  Result<void> wait_for_watcher(bool owned) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    std::string error;
    GDBusConnection* c = gtk::testing::connect_bus(bus_->address(), &error);
    struct State {
      bool wanted;
      bool reached = false;
    } state{owned};
    guint subscription = 0;
    if (c != nullptr) {
      subscription = g_dbus_connection_signal_subscribe(
          c, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus", kWatcherName,
          G_DBUS_SIGNAL_FLAGS_NONE,
          +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
              gpointer data) {
            auto* state = static_cast<State*>(data);
            const gchar* new_owner = nullptr;
            g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &new_owner);
            state->reached = (new_owner != nullptr && new_owner[0] != '\0') == state->wanted;
          },
          &state, nullptr);
      GVariant* reply =
          g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "NameHasOwner", g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"),
                                      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (reply != nullptr) {
        gboolean has = FALSE;
        g_variant_get(reply, "(b)", &has);
        state.reached = state.reached || (has != FALSE) == owned;
        g_variant_unref(reply);
      }
      // Wakes the loop now and then to see whether a panel awaited is still running.
      GSource* tick = g_timeout_source_new(100);
      g_source_set_callback(
          tick, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
      g_source_attach(tick, context);
      const auto deadline = std::chrono::steady_clock::now() + tessmar::testing::kPatience;
      auto panel_ended = [&] { return owned && process_ && process_->wait(0ms).has_value(); };
      while (!state.reached && std::chrono::steady_clock::now() < deadline && !panel_ended())
        g_main_context_iteration(context, TRUE);
      g_source_destroy(tick);
      g_source_unref(tick);
      g_dbus_connection_signal_unsubscribe(c, subscription);
      g_dbus_connection_close_sync(c, nullptr, nullptr);
      g_object_unref(c);
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    if (c == nullptr) return fail("cannot connect to the panel's bus: " + error);
    if (owned && process_) {
      if (auto code = process_->wait(0ms)) return fail("xfce4-panel ended with code " + std::to_string(*code));
    }
    if (!state.reached)
      return fail(std::string("xfce4-panel did not ") + (owned ? "take " : "give up ") + kWatcherName + " in time");
    return {};
  }

  tessmar::testing::TempDir dir_;
  std::map<std::string, std::string> env_;
  std::unique_ptr<tessmar::testing::SessionBus> bus_;
  std::optional<tessmar::testing::Process> process_;
};

}  // namespace tessmar::tray::testing
