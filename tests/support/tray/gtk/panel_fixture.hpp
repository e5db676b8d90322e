#pragma once
// Test fixture: GTK on a private X server, a private session bus with a
// StatusNotifierWatcher (once per test process), and a panel client. A test
// makes its tray icon, then `attach` finds it as the panel does; `layout`
// re-reads the exported menu until it shows what the test waits for.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/bus.hpp"
#include "support/patience.hpp"
#include "support/peer.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"
#include "support/tray/gtk/fake_panel.hpp"

namespace tessmar::tray::gtk::testing {

// The X server, the bus and its watcher, shared by every test of the binary
// and kept until the process ends: GTK and GLib hold on to the display and
// the session bus they first opened.
struct PanelEnvironment {
  std::string skip;  // why a peer could not start, if one could not
  std::unique_ptr<platform::x11::testing::XServer> x;
  std::unique_ptr<tessmar::testing::SessionBus> bus;
  std::unique_ptr<Watcher> watcher;

  static PanelEnvironment& get() {
    static PanelEnvironment env = start();
    return env;
  }

 private:
  static PanelEnvironment start() {
    PanelEnvironment env;
    auto x = platform::x11::testing::XServer::start({.window_manager = false, .compositor = false});
    if (!x) {
      env.skip = "no X server: " + x.error();
      return env;
    }
    env.x = std::move(*x);
    auto bus = tessmar::testing::SessionBus::start();
    if (!bus) {
      env.skip = "no session bus: " + bus.error();
      return env;
    }
    env.bus = std::move(*bus);
    // Before GTK and GLib open (and cache) the session bus.
    ::setenv("DISPLAY", env.x->display().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", env.bus->address().c_str(), 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus on the private one
    auto watcher = Watcher::start(env.bus->address());
    if (!watcher) {
      env.skip = watcher.error();
      return env;
    }
    env.watcher = std::move(*watcher);
    if (!gtk_init_check(nullptr, nullptr)) env.skip = "GTK cannot start";
    return env;
  }
};

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& env = PanelEnvironment::get();
    if (!env.skip.empty()) TESSMAR_PEER_MISSING() << env.skip;
    watcher_ = env.watcher.get();
    auto c = PanelClient::connect(env.bus->address(), [this] { pump(); });
    ASSERT_TRUE(c) << c.error();
    panel_ = std::move(*c);
  }

  // Runs what is due on the default main context, then `also_pump`.
  void pump() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (also_pump) also_pump();
  }

  // Waits for the tray icon this process made to register and export its
  // menu, as a panel sees it. An item registers once per connection and
  // path: an icon made again with the same id is found at the same address.
  void attach() {
    GDBusConnection* own = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(own, nullptr) << "no session bus in this process";
    const std::string own_name = g_dbus_connection_get_unique_name(own);
    g_object_unref(own);
    const auto deadline = std::chrono::steady_clock::now() + tessmar::testing::kPatience;
    while (menu_path_.empty() && std::chrono::steady_clock::now() < deadline) {
      pump();
      for (std::size_t n = watcher_->count(); n > 0; --n) {
        auto item = watcher_->item(n - 1);
        if (!item || item->bus_name != own_name) continue;
        item_ = *item;
        menu_path_ = panel_->string_property(item_.bus_name, item_.path, "Menu");
        break;
      }
      if (menu_path_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(menu_path_.empty()) << "the indicator never registered";
  }

  // The exported menu, re-read until `ready` holds it (layout updates are asynchronous).
  MenuNode layout(const std::function<bool(const MenuNode&)>& ready = nullptr) {
    MenuNode last;
    const auto deadline = std::chrono::steady_clock::now() + tessmar::testing::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      auto l = panel_->layout(item_.bus_name, menu_path_);
      if (l) {
        last = *l;
        if (!ready || ready(last)) return last;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      pump();
    }
    return last;
  }

  ::testing::AssertionResult click(const MenuNode& root, const std::string& label) {
    const MenuNode* node = root.find(label);
    if (node == nullptr) return ::testing::AssertionFailure() << "no entry " << label;
    if (auto r = panel_->click(item_.bus_name, menu_path_, node->id); !r)
      return ::testing::AssertionFailure() << "click on " << label << ": " << r.error();
    return ::testing::AssertionSuccess();
  }

  static std::vector<std::string> lines(const MenuNode& n) {
    std::vector<std::string> out;
    n.render(out);
    return out;
  }

  Watcher* watcher_ = nullptr;
  std::function<void()> also_pump;
  std::unique_ptr<PanelClient> panel_;
  Watcher::Item item_;
  std::string menu_path_;
};

}  // namespace tessmar::tray::gtk::testing
