// The page's host commands: argument checks, and the desktop services they
// speak to on a private message bus (a real dbus-daemon that activates none
// of the machine's services) where small stand-ins own the notification
// server's, the appearance portal's and the file manager's names.
#include "windows/host_commands.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdk/gdkx.h>

#include "support/bus.hpp"
#include "support/peer.hpp"
#include "support/temp_dir.hpp"
#include "support/web_view_fixture.hpp"

namespace tessmar::windows {
namespace {

using core::json::Json;

// Runs one command and waits (on the default main context) for its answer.
std::optional<ipc::Answer> run(HostCommands& commands, std::string_view cmd, const Json& args) {
  // An answer given during the call itself fills `out` at once and the loop below never turns. An
  // empty result means that no answer came before the loop gave up.
  std::optional<ipc::Answer> out;
  commands.run(cmd, args, [&out](ipc::Answer a) { out = std::move(a); });
  // Each turn may sleep until a source of the default context is ready, so waiting does not spin.
  // The bound counts turns of the loop, not time.
  for (int i = 0; i < 100000 && !out; ++i) g_main_context_iteration(nullptr, TRUE);
  return out;
}

TEST(HostCommands, OpensOnlyWebAddressesWithAHost) {
  struct Case {
    const char* url;
    bool ok;
  };
  for (const auto& c : std::vector<Case>{{"https://example.org/a?b", true},
                                         {"http://example.org", true},
                                         {"HTTPS://example.org", true},
                                         {"file:///etc/passwd", false},
                                         {"javascript:alert(1)", false},
                                         {"tessmar://profile/x", false},
                                         {"https://", false},
                                         {"example.org", false},
                                         {"", false}}) {
    EXPECT_EQ(check_web_address(c.url).has_value(), c.ok) << c.url;
  }
}

TEST(HostCommands, ThePageNamesOnlyAbsoluteFilesForExportAndImport) {
  struct Case {
    const char* cmd;
    const char* args;
    bool ok;
  };
  // The last two rows mark the edge of the check: a missing `path` passes here, and "get_state"
  // may carry a relative one because only the two file commands are looked at. An empty `path`
  // counts as not absolute and is refused.
  for (const auto& c : std::vector<Case>{{"export_config_command", R"({"path":"/home/u/tessmar.json"})", true},
                                         {"import_config_command", R"({"path":"/tmp/a b.json"})", true},
                                         {"export_config_command", R"({"path":"tessmar.json"})", false},
                                         {"import_config_command", R"({"path":"../../etc/x"})", false},
                                         {"import_config_command", R"({"path":""})", false},
                                         {"import_config_command", "{}", true},
                                         {"get_state", R"({"path":"relative"})", true}}) {
    auto checked = check_page_file_path(c.cmd, Json::parse(c.args));
    EXPECT_EQ(checked.has_value(), c.ok) << c.cmd << " " << c.args;
    // Only a refused case holds an error to compare; a passing one has no error to read.
    if (!c.ok) {
      EXPECT_EQ(checked.error(), "`path` must be an absolute path");
    }
  }
}

TEST(HostCommands, BadArgumentsAreRefusedAndNothingIsOpened) {
  std::vector<std::string> opened;
  // Only the opener is set. `restart` stays empty, which is what makes "host:restart" answer with
  // an error below, and the window stays null, so the title and theme rows must be refused on
  // their arguments alone.
  HostCommandParts parts;
  parts.open_uri = [&opened](std::string_view uri) -> Result<void> {
    opened.emplace_back(uri);
    return {};
  };
  HostCommands commands = host_commands(std::move(parts));
  struct Case {
    const char* cmd;
    const char* args;
    const char* error;
  };
  // Each row fails at one argument. Level 0 lies just below the lowest allowed value; the next row
  // gives a valid level 3, so the check gets as far as the missing message. The "host:notify" row
  // has a body and lacks only the title.
  for (const auto& c : std::vector<Case>{
           {"host:set_window_title", "{}", "`title` must be a string"},
           {"host:set_window_theme", R"({"theme":"blue"})", "`theme` must be \"dark\" or \"light\""},
           {"host:open_url", R"({"url":"file:///etc/passwd"})", "only http and https addresses are opened"},
           {"host:open_url", R"({"url":7})", "`url` must be a string"},
           {"host:reveal_file", R"({"path":"relative/file.json"})", "`path` must be an absolute path"},
           {"host:notify", R"({"body":"x"})", "`title` must be a string"},
           {"host:log", R"({"level":0,"message":"x"})", "`level` must be 1 to 5"},
           {"host:log", R"({"level":3})", "`message` must be a string"},
           {"host:restart", "{}", "restart is not available"},
       }) {
    auto answer = run(commands, c.cmd, Json::parse(c.args));
    // Ends the test before an empty optional is dereferenced on the next line.
    ASSERT_TRUE(answer.has_value()) << c.cmd;
    EXPECT_EQ(*answer, std::unexpected(std::string(c.error))) << c.cmd << " " << c.args;
  }
  // Has to stand before the valid "host:open_url" further down, which does reach the recorder. At
  // this point it proves that neither the file address nor the number 7 got through.
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(commands.handles("host:notify"));
  // The "host:" prefix alone is not enough to be handled, and a router command such as "get_state"
  // is left to the router.
  EXPECT_FALSE(commands.handles("host:nothing"));
  EXPECT_FALSE(commands.handles("get_state"));

  EXPECT_EQ(*run(commands, "host:open_download_page", Json::object()),
            std::unexpected(std::string("this build names no download page")));
  // The same command object still works after the refusals. A command with nothing to report
  // answers JSON null, which is a value and not an error.
  auto ok = run(commands, "host:open_url", Json{{"url", "https://example.org/help"}});
  EXPECT_EQ(*ok, ipc::Answer(ipc::json_null()));
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/help"});
  EXPECT_EQ(*run(commands, "host:log", Json{{"level", 4}, {"message", "from the page"}}),
            ipc::Answer(ipc::json_null()));
}

TEST(HostCommands, TheDownloadPageIsTheBuildsSetting) {
  std::vector<std::string> opened;
  HostCommandParts parts;
  parts.open_uri = [&opened](std::string_view uri) -> Result<void> {
    opened.emplace_back(uri);
    return {};
  };
  parts.download_page = "https://downloads.example.org/tessmar";
  HostCommands commands = host_commands(std::move(parts));
  // The page sends an address of its own, and it must have no effect: the one address recorded
  // below is the one from `download_page`.
  EXPECT_EQ(*run(commands, "host:open_download_page", Json{{"url", "https://elsewhere.example"}}),
            ipc::Answer(ipc::json_null()));
  EXPECT_EQ(opened, std::vector<std::string>{"https://downloads.example.org/tessmar"});
}

constexpr const char* kServicesXml = R"XML(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" direction="in"/><arg type="s" direction="in"/>
    </method>
  </interface>
</node>)XML";

// A private bus (no service files) with the desktop's service names owned by this test.
class DesktopServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto bus = testing::SessionBus::start();
    if (!bus) TESSMAR_PEER_MISSING() << bus.error();
    // Kept as a member because the bus has to outlast the connection, which TearDown closes before
    // the fixture's members are destroyed.
    bus_ = std::move(*bus);
    address_ = bus_->address();
    // A connection of the test's own rather than GLib's shared session bus. The message-bus flag
    // makes GLib say Hello to the daemon, which must happen before a name can be requested.
    server_ = g_dbus_connection_new_for_address_sync(address_.c_str(),
                                                     static_cast<GDBusConnectionFlags>(
                                                         G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                     nullptr, nullptr, nullptr);
    ASSERT_NE(server_, nullptr);
    node_ = g_dbus_node_info_new_for_xml(kServicesXml, nullptr);
    ASSERT_NE(node_, nullptr);
  }

  // Also runs when SetUp stopped halfway, hence the null checks. Closing the connection gives up
  // the names it owns and ends the calls that carry a pointer to this fixture.
  void TearDown() override {
    if (node_ != nullptr) g_dbus_node_info_unref(node_);
    if (server_ != nullptr) {
      g_dbus_connection_close_sync(server_, nullptr, nullptr);
      g_object_unref(server_);
    }
  }

  // Owns `name` and serves `iface` at `path`.
  void serve(const char* name, const char* path, const char* iface) {
    // The name is requested before the object is registered. No command runs between the two
    // steps, so no client can find the name owned and the path still empty.
    GVariant* r = g_dbus_connection_call_sync(server_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4U),
                                              nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    g_variant_unref(r);
    // The table is static and so shared by all fixtures. The handler captures nothing for that
    // reason and receives the current fixture as user data; a captured `this` would stay that of
    // the first test.
    static const GDBusInterfaceVTable vtable{
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
            GDBusMethodInvocation* call, gpointer data) {
          auto* self = static_cast<DesktopServicesTest*>(data);
          // Printed without type annotations, so the tests can compare plain text such as
          // "('org.freedesktop.appearance', 'color-scheme')". The printed string belongs to the
          // caller and is freed after the copy.
          gchar* printed = g_variant_print(params, FALSE);
          self->calls_.push_back({method, printed});
          g_free(printed);
          // Every branch replies, because a caller would otherwise wait until its call timed out.
          // The shape of each reply follows the out arguments declared in kServicesXml.
          if (g_str_equal(method, "Notify")) {
            g_dbus_method_invocation_return_value(call, g_variant_new("(u)", 7U));
          } else if (g_str_equal(method, "Read")) {
            // The number ends up in a variant inside a variant: "(v)" wraps its argument once and
            // g_variant_new_variant has already done so. With color_scheme_ at 1 the reply is
            // (<<uint32 1>>,), and a reader has to unwrap it twice.
            g_dbus_method_invocation_return_value(call, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(
                                                                                 self->color_scheme_))));
          } else {
            // ShowItems declares no out argument, so the reply is empty.
            g_dbus_method_invocation_return_value(call, nullptr);
          }
        },
        nullptr,
        nullptr,
        {}};
    ASSERT_GT(g_dbus_connection_register_object(server_, path, g_dbus_node_info_lookup_interface(node_, iface), &vtable,
                                                this, nullptr, nullptr),
              0U);
  }

  // The callbacks keep `this` and `opened`, so the result must not outlive the fixture or the
  // caller's vector. Without a vector an address is dropped and still reported as opened.
  HostCommands commands(std::vector<std::string>* opened = nullptr) {
    HostCommandParts parts;
    parts.bus_address = address_;
    parts.emit = [this](std::string_view event, std::string_view payload) {
      events_.emplace_back(std::string(event) + " " + std::string(payload));
    };
    parts.open_uri = [opened](std::string_view uri) -> Result<void> {
      if (opened != nullptr) opened->emplace_back(uri);
      return {};
    };
    return host_commands(std::move(parts));
  }

  struct Call {
    std::string method;
    std::string params;
  };
  std::unique_ptr<testing::SessionBus> bus_;
  std::string address_;
  GDBusConnection* server_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  std::vector<Call> calls_;
  std::vector<std::string> events_;
  unsigned color_scheme_ = 1;
};

TEST_F(DesktopServicesTest, NotificationsGoToTheServerOnlyWhileOneRuns) {
  auto host = commands();
  // This bus has no service files and nobody owns the name yet, so the server is neither running
  // nor startable, and permission is reported as denied.
  EXPECT_EQ(*run(host, "host:notification_granted", Json::object()), ipc::Answer(ipc::json_bool(false)));
  EXPECT_EQ(*run(host, "host:request_notification_permission", Json::object()),
            ipc::Answer(ipc::json_string("denied")));
  auto refused = run(host, "host:notify", Json{{"title", "Break"}, {"body", "Time to rest"}});
  ASSERT_FALSE(refused->has_value());
  // Only the prefix is compared, because the text after it varies with the cause.
  EXPECT_TRUE(refused->error().starts_with("cannot show the notification: ")) << refused->error();

  // The server appears after `host` was made. The same object must now answer true, so the state
  // has to be looked up for each command and not remembered from the first answer.
  serve("org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications");
  EXPECT_EQ(*run(host, "host:notification_granted", Json::object()), ipc::Answer(ipc::json_bool(true)));
  EXPECT_EQ(*run(host, "host:request_notification_permission", Json::object()),
            ipc::Answer(ipc::json_string("granted")));
  EXPECT_EQ(*run(host, "host:notify", Json{{"title", "Break"}, {"body", "Time to rest"}}),
            ipc::Answer(ipc::json_null()));
  // Only "host:notify" may have called the server's interface; the two permission questions were
  // answered without sending it a method call, or the count would be higher.
  ASSERT_EQ(calls_.size(), 1U);
  EXPECT_EQ(calls_[0].method, "Notify");
  // Title and body are the fourth and fifth arguments of Notify, so they stand side by side in the
  // printed text. The other arguments are left open.
  EXPECT_NE(calls_[0].params.find("'Break', 'Time to rest'"), std::string::npos) << calls_[0].params;
}

// Where the desktop starts its notification server on demand (a service file
// of Xfce's, MATE's or dunst's), nobody owns the name until the first
// notification: the name counts as there, and the notification starts the server.
TEST(NotificationServer, ABusThatStartsOneOnDemandGrantsNotifications) {
  testing::TempDir dir;
  const auto record = dir / "notifications";
  auto bus = testing::SessionBus::start({testing::notification_server(record)});
  if (!bus) TESSMAR_PEER_MISSING() << bus.error();
  HostCommandParts parts;
  parts.bus_address = (*bus)->address();
  HostCommands host = host_commands(std::move(parts));
  EXPECT_EQ(*run(host, "host:notification_granted", Json::object()), ipc::Answer(ipc::json_bool(true)));
  EXPECT_EQ(*run(host, "host:request_notification_permission", Json::object()),
            ipc::Answer(ipc::json_string("granted")));
  // Has to come before the notification below, which is what starts the server and creates the
  // record.
  EXPECT_FALSE(std::filesystem::exists(record));  // asking started nothing
  EXPECT_EQ(*run(host, "host:notify", Json{{"title", "Time for a break"}, {"body", "Look away"}}),
            ipc::Answer(ipc::json_null()));
  EXPECT_EQ(testing::TempDir::read(record), R"({"app":"tessmar","body":"Look away","summary":"Time for a break"})"
                                            "\n");
}

TEST_F(DesktopServicesTest, SystemThemeIsTheDesktopsColorScheme) {
  serve("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings");
  auto host = commands();
  EXPECT_EQ(*run(host, "host:get_system_theme", Json::object()), ipc::Answer(ipc::json_string("dark")));
  // Changed between two commands on the same object: the second answer must come from a new Read.
  // The count of two calls below confirms one Read for each command.
  color_scheme_ = 2;
  EXPECT_EQ(*run(host, "host:get_system_theme", Json::object()), ipc::Answer(ipc::json_string("light")));
  ASSERT_EQ(calls_.size(), 2U);
  EXPECT_EQ(calls_[0].params, "('org.freedesktop.appearance', 'color-scheme')");

  // A change of the setting reaches the page as an event; other settings do not.
  auto changed = [this](const char* group, const char* key, unsigned value) {
    // Broadcast from the connection that owns the portal's name, so a subscription that filters on
    // that sender also matches. The value is wrapped in one variant here, while the reply to Read
    // has two.
    ASSERT_TRUE(g_dbus_connection_emit_signal(server_, nullptr, "/org/freedesktop/portal/desktop",
                                              "org.freedesktop.portal.Settings", "SettingChanged",
                                              g_variant_new("(ssv)", group, key, g_variant_new_uint32(value)),
                                              nullptr));
  };
  // Sent first on purpose, and signals from one sender arrive in order. If the foreign group got
  // through, the first two events would be "dark" and "dark", and the comparison with "dark",
  // "light" would fail.
  changed("org.gnome.desktop.interface", "color-scheme", 1);
  changed("org.freedesktop.appearance", "color-scheme", 1);
  // Value 0 is reported as "light", just as 2 is for the command above.
  changed("org.freedesktop.appearance", "color-scheme", 0);
  for (int i = 0; i < 100000 && events_.size() < 2; ++i) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(events_,
            (std::vector<std::string>{R"(host:system-theme-changed "dark")", R"(host:system-theme-changed "light")"}));
}

TEST_F(DesktopServicesTest, RevealAsksTheFileManagerElseOpensTheFolder) {
  std::vector<std::string> opened;
  auto host = commands(&opened);
  // Nobody owns the file manager's name yet, so the command falls back to opening the folder that
  // holds the file. The test never creates the file, and the answer is still a success.
  EXPECT_EQ(*run(host, "host:reveal_file", Json{{"path", "/tmp/logs/export one.zip"}}), ipc::Answer(ipc::json_null()));
  EXPECT_EQ(opened, std::vector<std::string>{"file:///tmp/logs"});

  serve("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1");
  EXPECT_EQ(*run(host, "host:reveal_file", Json{{"path", "/tmp/logs/export one.zip"}}), ipc::Answer(ipc::json_null()));
  ASSERT_EQ(calls_.size(), 1U);
  // The file goes out as an address, with the space in "export one.zip" escaped as %20; the second
  // argument is empty.
  EXPECT_EQ(calls_[0].params, "(['file:///tmp/logs/export%20one.zip'], '')");
  // Still the one entry from the fallback: when the file manager takes the request, the folder is
  // not opened as well.
  EXPECT_EQ(opened.size(), 1U);
}

class FileDialogs : public tessmar::testing::WindowTest {
 protected:
  // The file dialog shown and given the focus, once there.
  static GtkWindow* shown_dialog() {
    GtkWindow* found = nullptr;
    // Being mapped is not enough. Keys go to the window with the focus, so the dialog must also be
    // active before a test types. The result is null if none gets there, which callers have to
    // check.
    pump_until([&] {
      GList* windows = gtk_window_list_toplevels();
      for (GList* w = windows; w != nullptr; w = w->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)) &&
            gtk_window_is_active(GTK_WINDOW(w->data)))
          found = GTK_WINDOW(w->data);
      }
      // The list belongs to the caller, the windows in it do not, so only the list is freed.
      g_list_free(windows);
      return found != nullptr;
    });
    return found;
  }

  // The title the X server holds for the window.
  static std::string x_title(GtkWindow* window) {
    // Asks the server itself, because gtk_window_get_title returns GTK's own copy. A window
    // without a GDK window or without a name gives an empty string; a fetched name must be
    // released with XFree.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    char* name = nullptr;
    if (gdk == nullptr || XFetchName(GDK_WINDOW_XDISPLAY(gdk), GDK_WINDOW_XID(gdk), &name) == 0 || name == nullptr)
      return {};
    std::string text(name);
    XFree(name);
    return text;
  }

  static std::string current_folder(GtkWindow* dialog) {
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
    std::string text = folder != nullptr ? folder : "";
    g_free(folder);
    return text;
  }

  // Keys through the X server, to the dialog that has the focus.
  void keys(std::vector<std::string> words) {
    // The test must have checked `xdotool_` before calling this. `words` is taken by value so that
    // its strings are writable and stay alive while argv points into them; the closing null ends
    // the list.
    std::vector<gchar*> argv{xdotool_->data()};
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    gint status = -1;
    // Waits for xdotool to exit but does not turn the test's main loop, so the dialog handles the
    // keys only when the caller pumps events afterwards.
    ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr,
                             &status, nullptr));
    ASSERT_EQ(status, 0);
  }

  std::optional<std::string> xdotool_ = platform::x11::testing::find_program("xdotool");
};

// The page's file dialogs in a real window: titled as the page asks (its
// texts for the action), starting in the first folder (the home folder in
// the program) and, once the user has chosen a file, in that file's folder;
// the user chooses with the keyboard.
TEST_F(FileDialogs, AreTitledByTheirActionAndStartInTheFolderLastUsed) {
  if (!xdotool_) TESSMAR_PEER_MISSING() << "xdotool is not installed";
  tessmar::testing::TempDir dir;
  // Must exist before the dialog opens, since the name typed later leads into it.
  std::filesystem::create_directory(dir / "sub");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show_all(window);
  HostCommandParts parts;
  parts.window = window;
  parts.first_folder = dir.path().string();
  HostCommands commands = host_commands(std::move(parts));
  const Json filters = Json::parse(R"([{"name":"JSON","extensions":["json"]}])");

  std::optional<ipc::Answer> saved;
  // Started directly and not through run(), which would wait for an answer that cannot come until
  // the keys below have been sent.
  commands.run("host:save_file_dialog",
               Json{{"title", "Export"}, {"defaultName", "tessmar-config.json"}, {"filters", filters}},
               [&](ipc::Answer a) { saved = std::move(a); });
  GtkWindow* save = shown_dialog();
  ASSERT_NE(save, nullptr);
  EXPECT_STREQ(gtk_window_get_title(save), "Export");
  EXPECT_EQ(x_title(save), "Export");
  EXPECT_EQ(current_folder(save), dir.path().string());
  // Selects the suggested name "tessmar-config.json", so that the typed text replaces it.
  // "sub/out.json" is relative to the folder shown, which gives out.json in `sub` under the
  // temporary folder.
  keys({"key", "ctrl+a"});
  keys({"type", "sub/out.json"});
  keys({"key", "Return"});
  ASSERT_TRUE(pump_until([&] { return saved.has_value(); }));
  EXPECT_EQ(*saved, ipc::Answer(ipc::json_string((dir / "sub" / "out.json").string())));

  std::optional<ipc::Answer> opened;
  commands.run("host:open_file_dialog", Json{{"title", "Import"}, {"filters", filters}},
               [&](ipc::Answer a) { opened = std::move(a); });
  GtkWindow* open = shown_dialog();
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(x_title(open), "Import");
  // The save dialog's choice also moves the open dialog: both share one remembered folder, now
  // `sub` and no longer `first_folder`.
  EXPECT_EQ(current_folder(open), (dir / "sub").string());
  keys({"key", "Escape"});
  ASSERT_TRUE(pump_until([&] { return opened.has_value(); }));
  // Cancelling is a normal outcome and answers JSON null, not an error.
  EXPECT_EQ(*opened, ipc::Answer(ipc::json_null()));

  // A title that is not text is refused before any dialog opens.
  std::optional<ipc::Answer> refused;
  commands.run("host:open_file_dialog", Json{{"title", 5}}, [&](ipc::Answer a) { refused = std::move(a); });
  // Checked without pumping any events, so the refusal has to arrive during the call itself.
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(*refused, std::unexpected(std::string("`title` must be a string")));
  // Comes last because `commands` was given this pointer, and no command may use it after the
  // window is gone.
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace tessmar::windows
