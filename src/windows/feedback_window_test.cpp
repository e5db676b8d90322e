// The feedback window on a real X server with WebKitGTK: the analytics
// plug-in's command opens it with its page served by the plug-in's scheme,
// a second call only focuses it, the page's bridge reaches only its two
// commands (a submission arrives at a loopback service) and its close
// destroys the window.
#include "windows/feedback_window.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/glib_loop.hpp"
#include "support/loopback_http_server.hpp"
#include "support/web_view_fixture.hpp"

namespace tessmar::windows {
namespace {

using core::json::Json;
using tessmar::testing::CannedReply;
using tessmar::testing::LoopbackHttpServer;
using tessmar::testing::ReceivedRequest;

// Posts one bridge message from the page and keeps its parsed reply in window.replies[key].
std::string post_script(std::string_view key, std::string_view cmd, std::string_view args_json) {
  return fmt::format(
      "(window.replies = window.replies || {{}}, "
      "window.webkit.messageHandlers.tessmar.postMessage(JSON.stringify({{cmd: {}, args: {}}}))"
      ".then(r => {{ window.replies[{}] = typeof r === 'string' ? JSON.parse(r) : r; }}), true)",
      Json(cmd).dump(), args_json, Json(key).dump());
}

class FeedbackWindowTest : public tessmar::testing::WindowTest {};

TEST_F(FeedbackWindowTest, OpensThroughThePluginCommandAndReachesOnlyItsCommands) {
  LoopbackHttpServer service([](const ReceivedRequest&) {
    return CannedReply{.status = 201, .body = R"({"id":"fb-7","status":"received"})"};
  });
  kitemetrics::Plugin plugin =
      kitemetrics::Builder("A-QZ-5163072941").with_options({.host = service.base_url()}).build();
  ASSERT_TRUE(plugin.setup("0.1.0"));
  platform::GLibLoop loop;
  FeedbackWindows windows(loop, plugin);
  plugin.attach_windows(&windows);

  auto opened = plugin.handle_command("open_feedback_window", {{"options", {{"locale", "zh"}, {"theme", "dark"}}}});
  ASSERT_TRUE(opened && *opened) << (opened ? opened->error() : "unhandled");
  ASSERT_NE(windows.window(), nullptr);
  GtkWindow* window = GTK_WINDOW(windows.window());
  EXPECT_STREQ(gtk_window_get_title(window), "发送反馈");
  int w = 0;
  int h = 0;
  gtk_window_get_default_size(window, &w, &h);
  EXPECT_EQ(w, 520);
  EXPECT_EQ(h, 640);
  WebKitWebView* view = windows.host()->view();
  // The view starts on an empty document that is complete at once: wait for
  // the plug-in's own page to have loaded.
  ASSERT_TRUE(pump_until([&] {
    return page_value(view, "location.protocol === 'kitemetrics-feedback:' && document.readyState") == "complete";
  })) << page_value(view, "location.href");
  EXPECT_EQ(page_value(view, "document.title"), "发送反馈");
  EXPECT_EQ(page_value(view, "document.body.className"), "dark");
  EXPECT_EQ(page_value(view, "window.__FEEDBACK_CONFIG__.types.suggestion"), "建议");

  // Open already: only focused, the first language stays.
  ASSERT_TRUE(plugin.handle_command("open_feedback_window", {{"options", {{"locale", "en"}}}}).value());
  EXPECT_EQ(GTK_WINDOW(windows.window()), window);
  EXPECT_STREQ(gtk_window_get_title(window), "发送反馈");

  // The settings window's commands, the plug-in's others and unknown names are refused.
  const std::string payload = R"({"payload":{"type":"bug","content":"the dimming flickers","rating":2,)"
                              R"("images":[{"name":"shot.png","contentType":"image/png","data":"iVBORw0KGgo="}]}})";
  page_value(view, post_script("config", "get_config", "{}"));
  page_value(view, post_script("track", "plugin:kitemetrics|track_event", R"({"name":"x","props":null})"));
  page_value(view, post_script("open", "plugin:kitemetrics|open_feedback_window", "{}"));
  page_value(view, post_script("title", "host:set_window_title", R"({"title":"x"})"));
  page_value(view, post_script("other", "host:close_window", R"({"label":"main"})"));
  page_value(view, post_script("submit", "plugin:kitemetrics|submit_feedback", payload));
  ASSERT_TRUE(pump_until([&] {
    Json r = page_value(view, "window.replies || {}");
    return r.is_object() && r.size() == 6;
  }));
  const Json replies = page_value(view, "window.replies");
  for (const auto& [key, cmd] :
       std::vector<std::pair<std::string, std::string>>{{"config", "get_config"},
                                                        {"track", "plugin:kitemetrics|track_event"},
                                                        {"open", "plugin:kitemetrics|open_feedback_window"},
                                                        {"title", "host:set_window_title"}}) {
    EXPECT_EQ(replies[key],
              (Json{{"ok", false}, {"error", "command " + cmd + " is not available in the feedback window"}}))
        << key;
  }
  EXPECT_EQ(replies["other"]["ok"], false);
  EXPECT_EQ(replies["submit"], (Json{{"ok", true}, {"value", {{"id", "fb-7"}, {"status", "received"}}}}));
  ASSERT_EQ(service.requests().size(), 1u);
  const auto sent = service.requests()[0];
  EXPECT_EQ(sent.target, "/api/v0/feedback");
  EXPECT_NE(sent.body.find("the dimming flickers"), std::string::npos);
  EXPECT_NE(sent.body.find("filename=\"shot.png\""), std::string::npos);
  EXPECT_TRUE(plugin.client()->dispatcher().is_empty());  // nothing was tracked

  // The page closes its own window: it is destroyed, and the next call opens a new one.
  page_value(view, post_script("close", "host:close_window", R"({"label":"feedback-window"})"));
  ASSERT_TRUE(pump_until([&] { return windows.window() == nullptr; }));
  ASSERT_TRUE(plugin.handle_command("open_feedback_window", Json::object()).value());
  ASSERT_NE(windows.window(), nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(windows.window())), "Send Feedback");
  // The user's close destroys it too.
  gtk_window_close(GTK_WINDOW(windows.window()));
  ASSERT_TRUE(pump_until([&] { return windows.window() == nullptr; }));
  plugin.attach_windows(nullptr);
}

}  // namespace
}  // namespace tessmar::windows
