// The web view host on a real X server with WebKitGTK: a test page served
// through the page's scheme talks to the real command router over the
// bridge, receives app events (one sent before the page existed) and log
// records (one written while its window was hidden, delivered when it shows),
// fetches through the scheme, and the window is snapshotted into the build
// folder.
#include "windows/webhost/web_host.hpp"

#include <cairo.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <thread>

#include "platform/glib_loop.hpp"
#include "support/ipc/router_fixture.hpp"
#include "support/peer.hpp"
#include "support/web_view_fixture.hpp"

namespace tessmar::windows::webhost {
namespace {

using core::json::Json;

constexpr std::string_view kHtml =
    "<!doctype html><html><head><title>bridge</title></head>"
    "<body style=\"background:#2050a0;color:white\"><h1>bridge test</h1><script src=\"/test.js\"></script></body></html>";
constexpr std::string_view kScript = R"JS(
window.events = [];
window.results = {};
window.__tessmarDispatch = (e, p) => window.events.push([e, p]);
for (const [e, p] of window.__tessmarQueue || []) window.__tessmarDispatch(e, p);
window.__tessmarQueue = [];
const call = async (cmd, args) => {
  const r = await window.webkit.messageHandlers.tessmar.postMessage(JSON.stringify({cmd, args}));
  return typeof r === 'string' ? JSON.parse(r) : r;
};
call('get_state', {}).then(r => { window.results.get_state = r; });
call('no_such_command', {}).then(r => { window.results.unknown = r; });
call('list_running_apps', {}).then(r => { window.results.apps = r; });
window.webkit.messageHandlers.tessmar.postMessage('{"cmd":').then(r => { window.results.bad = JSON.parse(r); });
fetch('/missing.js').then(r => { window.results.missing = r.status; });
fetch('/test.js').then(r => { window.results.csp = r.headers.get('content-security-policy'); });
)JS";

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

const EmbeddedFile kFiles[] = {
    {"/index.html", bytes(kHtml), bytes(kHtml) + kHtml.size()},
    {"/test.js", bytes(kScript), bytes(kScript) + kScript.size()},
};
constexpr std::string_view kCsp = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'";

class WebHostTest : public tessmar::testing::WindowTest {};

TEST_F(WebHostTest, PageUsesTheRouterAndReceivesEvents) {
  core::engine::EngineState state;
  state.intensity = 55;
  ipc::fakes::RouterRig rig;
  rig.engine.publish(state);
  rig.running = {"org.example.Editor"};
  platform::GLibLoop loop;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 680, 580);
  std::vector<std::string> opened;
  WebHostOptions options;
  options.page = PageFiles{kFiles, kCsp};
  options.invoke = [&rig](std::string_view cmd, const Json& args, ipc::AnswerFn answer) {
    rig.router->invoke(cmd, args, std::move(answer));
  };
  options.open_external = [&opened](std::string_view uri) { opened.emplace_back(uri); };
  {
    WebHost host(window, loop, std::move(options));
    host.send_event("config-changed", R"({"early":true})");  // before the page exists
    host.load();
    WebKitWebView* view = host.view();  // the window stays hidden until the log records below

    ASSERT_TRUE(pump_until([&] {
      Json r = page_value(view, "window.results || {}");
      return r.is_object() && r.size() == 6;
    }));
    Json results = page_value(view, "window.results");
    EXPECT_EQ(results["get_state"]["ok"], true);
    EXPECT_EQ(results["get_state"]["value"]["intensity"], 55);
    EXPECT_EQ(results["unknown"], (Json{{"ok", false}, {"error", "Command no_such_command not found"}}));
    EXPECT_EQ(results["apps"]["ok"], true);  // answered from a pool thread, on the main thread
    EXPECT_EQ(results["bad"]["ok"], false);
    EXPECT_EQ(results["missing"], 404);
    EXPECT_EQ(results["csp"], std::string(kCsp));

    // A log record written while the window is hidden waits (the events
    // sent after it arrive without it) and reaches the page when it shows.
    std::thread([&host] { host.send_log(3, "written while hidden"); }).join();
    std::thread([&host] { host.send_event("engine-state-changed", R"({"intensity":30})"); }).join();
    host.send_event("force-break-end", "");
    ASSERT_TRUE(pump_until([&] { return page_value(view, "window.events").size() >= 3; }));
    EXPECT_EQ(page_value(view, "window.events"),
              Json::parse(R"([["config-changed",{"early":true}],["engine-state-changed",{"intensity":30}],)"
                          R"(["force-break-end",null]])"));
    gtk_widget_show_all(window);
    ASSERT_TRUE(pump_until([&] { return page_value(view, "window.events").size() == 4; }));
    EXPECT_EQ(page_value(view, "window.events[3]"),
              Json::parse(R"(["host:log-record",{"level":3,"message":"written while hidden"}])"));

    host.send_log(3, "hello from the host");
    ASSERT_TRUE(pump_until([&] { return page_value(view, "window.events").size() == 5; }));
    EXPECT_EQ(page_value(view, "window.events[4]"),
              Json::parse(R"(["host:log-record",{"level":3,"message":"hello from the host"}])"));

    // Navigation away from the page is refused and the page stays; a web
    // link the user followed (script run by the host counts as the user's
    // gesture) goes to the browser, any other kind of address nowhere.
    page_value(view, "(location.href = 'file:///etc/passwd', 1)");
    page_value(view, "(location.href = 'https://example.invalid/', 1)");
    ASSERT_TRUE(pump_until([&] { return !opened.empty(); }));
    page_value(view, "1");
    EXPECT_TRUE(is_page_uri(webkit_web_view_get_uri(view)));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.invalid/"});

    struct Shot {
      bool done = false;
      cairo_status_t status = CAIRO_STATUS_NULL_POINTER;
    } shot;
    webkit_web_view_get_snapshot(
        view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* s = static_cast<Shot*>(data);
          cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          if (surface != nullptr) {
            s->status = cairo_surface_write_to_png(surface, "webhost_snapshot.png");
            cairo_surface_destroy(surface);
          }
          s->done = true;
        },
        &shot);
    ASSERT_TRUE(pump_until([&] { return shot.done; }));
    EXPECT_EQ(shot.status, CAIRO_STATUS_SUCCESS);
  }
  gtk_widget_destroy(window);
}

// The built settings page in a shown window: the user moves the intensity
// slider with the keyboard (real key events through the X server) and the
// page's edit reaches the router's engine.
TEST_F(WebHostTest, TheBuiltPageSetsTheIntensityFromTheKeyboard) {
  auto xdotool = platform::x11::testing::find_program("xdotool");
  if (!xdotool) TESSMAR_PEER_MISSING() << "xdotool is not installed";
  ipc::fakes::RouterRig rig;
  core::engine::EngineState state;
  state.intensity = 40;
  state.active_profile_id = rig.engine.config.active_profile_id;
  rig.engine.publish(state);
  platform::GLibLoop loop;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 680, 580);
  WebHostOptions options;
  options.page = embedded_page();
  options.invoke = [&rig](std::string_view cmd, const Json& args, ipc::AnswerFn answer) {
    rig.router->invoke(cmd, args, std::move(answer));
  };
  {
    WebHost host(window, loop, std::move(options));
    host.load();
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
    WebKitWebView* view = host.view();
    ASSERT_TRUE(pump_until(
        [&] { return page_value(view, "!!document.querySelector('button[data-page=appearance]')") == true; }));
    page_value(view, "(document.querySelector('button[data-page=appearance]').click(), 1)");
    const std::string handle = "document.querySelector('[data-testid=intensity-slider] [role=slider]')";
    ASSERT_TRUE(pump_until([&] { return page_value(view, "!!" + handle) == true; }));
    ASSERT_TRUE(pump_until([&] { return gtk_window_is_active(GTK_WINDOW(window)) != FALSE; }));
    gtk_widget_grab_focus(GTK_WIDGET(view));
    page_value(view, "(" + handle + ".focus(), 1)");
    ASSERT_EQ(page_value(view, "document.activeElement === " + handle), true);

    gchar* argv[] = {const_cast<gchar*>(xdotool->c_str()), const_cast<gchar*>("key"), const_cast<gchar*>("Right"),
                     nullptr};
    gint status = -1;
    ASSERT_TRUE(
        g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr, &status, nullptr));
    ASSERT_TRUE(pump_until([&] {
      return page_value(view, "document.querySelector('[data-testid=intensity-value]').textContent") == "41%";
    })) << page_value(view, "document.querySelector('[data-testid=intensity-value]').textContent");
    // The live value and then the stored one.
    ASSERT_TRUE(pump_until([&] { return !rig.engine.ops().empty(); }));
    rig.engine.drain();
    const auto cmds = rig.engine.cmds();
    EXPECT_TRUE(std::ranges::any_of(cmds, [](const platform::commands::UserCmd& c) {
      const auto* set = std::get_if<platform::commands::UserCmd::SetIntensity>(&c.value);
      return set != nullptr && set->value == 41;
    }));
    const auto ops = rig.engine.ops();
    ASSERT_EQ(ops.size(), 1U);
    const auto* update = std::get_if<core::ops::ConfigOp::UpdateProfile>(&ops[0].value);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->profile.intensity, 41);
  }
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace tessmar::windows::webhost
