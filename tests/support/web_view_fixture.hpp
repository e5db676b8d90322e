// Window tests on a private X server: GTK opened on the shared Xvfb once per
// process (the test is skipped where no server can run, failed under CI=true), the main context
// pumped until a condition holds, and a page's value read from a web view.
// Header only: the tests that include it link GTK and WebKitGTK themselves.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "core/json/json.hpp"
#include "support/peer.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"

namespace tessmar::testing {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    auto* server = platform::x11::testing::shared_server(&why);
    if (server == nullptr) TESSMAR_PEER_MISSING() << "cannot run a private X server (" << why << ")";
    static bool gtk_ready = [&] {
      ::setenv("DISPLAY", server->display().c_str(), 1);
      ::setenv("NO_AT_BRIDGE", "1", 1);
      return gtk_init_check(nullptr, nullptr) != FALSE;
    }();
    if (!gtk_ready) TESSMAR_PEER_MISSING() << "GTK cannot open the display";
  }

  // Runs the main context until `done` holds (or a generous cap of work).
  static bool pump_until(const std::function<bool()>& done) {
    for (int i = 0; i < 60000 && !done(); ++i) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      if (done()) break;
      g_usleep(1000);
    }
    return done();
  }

  // The page's value of a JSON expression (null when it cannot be read).
  static core::json::Json page_value(WebKitWebView* view, const std::string& expression) {
    struct Out {
      bool done = false;
      std::string text;
    } out;
    const std::string script = "JSON.stringify(" + expression + ")";
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* o = static_cast<Out*>(data);
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          if (value != nullptr) {
            if (jsc_value_is_string(value)) {
              gchar* s = jsc_value_to_string(value);
              o->text = s;
              g_free(s);
            }
            g_object_unref(value);
          }
          o->done = true;
        },
        &out);
    pump_until([&] { return out.done; });
    return core::json::Json::parse(out.text.empty() ? "null" : out.text, nullptr, false);
  }
};

}  // namespace tessmar::testing
