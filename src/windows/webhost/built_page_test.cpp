// The built settings page in a shown WebKitGTK window on the private X
// server: forty characters typed at full speed (xdotool, no delay) into each
// text field of the page all arrive, in order, and what the page stores is
// exactly what was typed; a shortcut pressed at full speed into the
// recorder is stored as pressed; an application added from the picker is
// marked as added there. The engine behind the real router applies each
// edit to its settings as the real one does.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/settings_edit.hpp"
#include "platform/glib_loop.hpp"
#include "support/ipc/router_fixture.hpp"
#include "support/peer.hpp"
#include "support/web_view_fixture.hpp"
#include "windows/webhost/web_host.hpp"

namespace tessmar::windows::webhost {
namespace {

using core::json::Json;

// Forty characters: capitals and blanks inside, digits at the end.
constexpr std::string_view kTyped = "Test break Abcdefghij klmnopqrst 0123456";
static_assert(kTyped.size() == 40);

std::string js_text(std::string_view text) { return Json(std::string(text)).dump(); }

class BuiltPage : public tessmar::testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    xdotool_ = platform::x11::testing::find_program("xdotool");
    if (!xdotool_) TESSMAR_PEER_MISSING() << "xdotool is not installed";
    rig_.emplace();
    // As the engine does: the edit is checked and applied, the outcome
    // carries the settings after it.
    rig_->engine.script([this](const core::ops::ConfigOp& op) -> Result<core::ops::OpOutcome> {
      auto& settings = rig_->engine.config;
      auto effect = core::engine::edit_settings(settings, op);
      if (!effect) return fail(effect.error());
      return core::ops::OpOutcome{settings, std::nullopt, std::nullopt, false, false};
    });
    core::engine::EngineState state;
    state.active_profile_id = rig_->engine.config.active_profile_id;
    state.profiles = rig_->engine.config.profiles;
    rig_->engine.publish(state);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 680, 580);
    WebHostOptions options;
    options.page = embedded_page();
    options.invoke = [this](std::string_view cmd, const Json& args, ipc::AnswerFn answer) {
      rig_->router->invoke(cmd, args, std::move(answer));
    };
    host_.emplace(window_, loop_, std::move(options));
    host_->load();
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
    ASSERT_TRUE(pump_until([&] { return gtk_window_is_active(GTK_WINDOW(window_)) != FALSE; }));
    gtk_widget_grab_focus(GTK_WIDGET(host_->view()));
  }

  void TearDown() override {
    host_.reset();
    if (window_ != nullptr) gtk_widget_destroy(window_);
  }

  Json value(const std::string& expression) { return page_value(host_->view(), expression); }
  std::string element(const std::string& selector) { return "document.querySelector(" + js_text(selector) + ")"; }
  bool shown(const std::string& selector) {
    return pump_until([&] { return value("!!" + element(selector)) == true; });
  }

  // Clicks a control of the page once it is there.
  void click(const std::string& selector) {
    ASSERT_TRUE(shown(selector)) << selector;
    value("(" + element(selector) + ".click(), 1)");
  }

  // Real key events through the X server, sent as fast as xdotool can.
  void xdotool(std::vector<std::string> words) {
    std::vector<gchar*> argv{xdotool_->data()};
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    gint status = -1;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr,
                             &status, nullptr));
    ASSERT_EQ(status, 0);
  }

  // Types the forty characters into the field over what it holds, and
  // waits until the field shows every one of them.
  void type_into(const std::string& selector) {
    ASSERT_TRUE(shown(selector)) << selector;
    value("(" + element(selector) + ".focus(), " + element(selector) + ".select(), 1)");
    ASSERT_EQ(value("document.activeElement === " + element(selector)), true) << selector;
    std::thread typist([this] { xdotool({"type", "--delay", "0", std::string(kTyped)}); });
    const bool all_there = pump_until([&] { return value(element(selector) + ".value") == kTyped; });
    typist.join();
    ASSERT_TRUE(all_there) << selector << " holds " << value(element(selector) + ".value");
  }

  // The settings as the engine holds them once `done` holds for them.
  Json stored_once(const std::function<bool(const Json&)>& done) {
    Json settings;
    pump_until([&] {
      settings = Json::parse(rig_->wire("get_config"), nullptr, false);
      return settings.is_object() && done(settings);
    });
    return settings;
  }

  static bool has_named(const Json& list, std::string_view key, std::string_view name) {
    if (!list.is_array()) return false;
    for (const auto& item : list)
      if (item.is_object() && item.value(std::string(key), std::string()) == name) return true;
    return false;
  }

  std::optional<std::string> xdotool_;
  std::optional<ipc::fakes::RouterRig> rig_;
  platform::GLibLoop loop_;
  GtkWidget* window_ = nullptr;
  std::optional<WebHost> host_;
};

TEST_F(BuiltPage, EveryTextFieldStoresAllThatWasTypedAtFullSpeed) {
  // Each form: the way to its field, the field, how the page is told to
  // use the text, and where the text is stored.
  struct Form {
    std::string what;
    std::vector<std::string> open;
    std::string field;
    std::function<void()> use;
    std::function<bool(const Json&)> stored;
  };
  const std::vector<Form> forms = {
      {"profile name",
       {"button[data-page=profiles]", "[data-profile] [data-testid=profile-edit]"},
       "[data-testid=drawer-name]",
       [&] { click("[data-testid=drawer-save]"); },
       [](const Json& s) { return has_named(s["profiles"], "name", kTyped); }},
      {"trigger name",
       {"button[data-page=automation]", "[data-testid=automation-new]", "[data-testid=template-custom]"},
       "[data-testid=trigger-name]",
       [&] { click("[data-testid=drawer-save]"); },
       [](const Json& s) { return has_named(s["triggers"], "name", kTyped); }},
      {"rest plan name",
       {"button[data-page=automation]", "[data-testid=automation-new]", "[data-testid=template-rest-plan]"},
       "[data-testid=rest-plan-name]",
       [&] { click("[data-testid=drawer-save]"); },
       [](const Json& s) {
         return has_named(s["triggers"], "name", std::string(kTyped) + " · Remind") &&
                has_named(s["triggers"], "name", std::string(kTyped) + " · Force rest");
       }},
      {"process name",
       {"button[data-page=rules]", "[data-testid=rules-add]"},
       "[data-testid=picker-manual]",
       [&] {
         xdotool({"key", "Return"});
       },
       [](const Json& s) { return has_named(s["rules"], "process_name", kTyped); }},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.what);
    for (const auto& step : form.open) click(step);
    type_into(form.field);
    form.use();
    const Json settings = stored_once(form.stored);
    EXPECT_TRUE(form.stored(settings)) << settings.dump();
    // Whatever stays open is closed before the next form.
    value("(document.querySelectorAll('.ant-modal-close, .ant-drawer-close').forEach(b => b.click()), 1)");
  }

  // The rules' search field keeps every key too, and the list follows it.
  click("button[data-page=rules]");
  type_into("[data-testid=rules-search]");
  EXPECT_TRUE(pump_until([&] {
    return value("[...document.querySelectorAll('[data-rule]')].map(r => r.dataset.name)") ==
           Json::array({std::string(kTyped)});
  })) << value("[...document.querySelectorAll('[data-rule]')].map(r => r.dataset.name)");
}

// The page's scroll areas show its own 8-pixel bars, which take their room
// beside the content. The engine's own overlay bars take none, and fade in
// and out after each layout at the display's rate for seconds, in a hidden
// window too.
TEST_F(BuiltPage, ScrollAreasShowThePagesOwnEightPixelBars) {
  ASSERT_TRUE(shown(".tm-shell"));
  EXPECT_EQ(value("(() => {"
                  "  const area = document.createElement('div');"
                  "  area.style.cssText = 'overflow-y: scroll; width: 100px; height: 40px';"
                  "  area.innerHTML = '<div style=\\'height: 400px\\'></div>';"
                  "  document.body.appendChild(area);"
                  "  const room = area.offsetWidth - area.clientWidth;"
                  "  area.remove();"
                  "  return room;"
                  "})()"),
            8);
}

TEST_F(BuiltPage, TheShortcutRecorderStoresTheCombinationPressedAtFullSpeed) {
  click("button[data-page=hotkeys]");
  click("[data-hotkey=Toggle] [data-testid=hotkey-record]");
  ASSERT_TRUE(pump_until([&] {
    return value(element("[data-hotkey=Toggle] [data-testid=hotkey-record]") +
                 ".classList.contains('ant-btn-primary')") == true;
  }));
  xdotool({"key", "--delay", "0", "ctrl+alt+shift+k"});
  const Json settings =
      stored_once([](const Json& s) { return has_named(s["hotkeys"], "accelerator", "Control+Alt+Shift+K"); });
  ASSERT_TRUE(has_named(settings["hotkeys"], "accelerator", "Control+Alt+Shift+K")) << settings.dump();
  for (const auto& binding : settings["hotkeys"]) {
    if (binding.value("accelerator", std::string()) == "Control+Alt+Shift+K") {
      EXPECT_EQ(binding["action"], "Toggle");
    }
  }
  EXPECT_TRUE(pump_until([&] {
    return value(element("[data-hotkey=Toggle] [data-testid=hotkey-accelerator]") + ".textContent") ==
           "Control+Alt+Shift+K";
  }));
}

TEST_F(BuiltPage, AnApplicationAddedFromThePickerIsMarkedAsAddedThere) {
  rig_->running = {"Editor", "Terminal"};
  click("button[data-page=rules]");
  click("[data-testid=rules-add]");
  click("[data-app=Editor] button");
  const Json settings = stored_once([](const Json& s) { return has_named(s["rules"], "process_name", "Editor"); });
  ASSERT_TRUE(has_named(settings["rules"], "process_name", "Editor")) << settings.dump();
  // The picker stays open for more; the one added is marked, not offered again.
  EXPECT_TRUE(shown("[data-app=Editor] [data-testid=picker-added]"));
  EXPECT_EQ(value("[...document.querySelectorAll('[data-app] button:not([disabled])')].map(b => "
                  "b.closest('[data-app]').dataset.app)"),
            Json::array({"Terminal"}));
  EXPECT_EQ(value("!!" + element("[data-testid=rule-picker]")), true);
}

}  // namespace
}  // namespace tessmar::windows::webhost
