// A stand-in desktop notification server for tests: started by a test's own
// message bus when something asks for org.freedesktop.Notifications (a
// service file names this program), it owns that name, answers Notify,
// GetCapabilities, GetServerInformation and CloseNotification, and appends
// each notification to the file named by its one argument as a JSON line
// {"app":..., "summary":..., "body":...}. It ends when its bus goes away.
#include <gio/gio.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace {

constexpr const char* kIntrospection = R"XML(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)XML";

struct Server {
  std::string record;
  guint next_id = 1;
  GMainLoop* loop = nullptr;
};

void append(const std::string& file, const std::string& line) {
  if (FILE* f = std::fopen(file.c_str(), "a")) {
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
             GDBusMethodInvocation* call, gpointer data) {
  auto* server = static_cast<Server*>(data);
  if (g_str_equal(method, "Notify")) {
    const gchar* app = nullptr;
    guint32 replaces = 0;
    const gchar* icon = nullptr;
    const gchar* summary = nullptr;
    const gchar* body = nullptr;
    g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr, nullptr, nullptr);
    append(server->record, nlohmann::json{{"app", app}, {"summary", summary}, {"body", body}}.dump());
    g_dbus_method_invocation_return_value(call, g_variant_new("(u)", server->next_id++));
  } else if (g_str_equal(method, "GetCapabilities")) {
    const gchar* caps[] = {"body", nullptr};
    g_dbus_method_invocation_return_value(call, g_variant_new("(^as)", caps));
  } else if (g_str_equal(method, "GetServerInformation")) {
    g_dbus_method_invocation_return_value(call, g_variant_new("(ssss)", "stand-in", "tessmar tests", "1", "1.2"));
  } else {
    g_dbus_method_invocation_return_value(call, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s RECORD-FILE\n", argv[0]);
    return 2;
  }
  Server server{argv[1]};
  GError* error = nullptr;
  // The bus that started us (activation), else the session bus.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_STARTER, nullptr, &error);
  if (bus == nullptr) {
    std::fprintf(stderr, "no bus: %s\n", error != nullptr ? error->message : "?");
    return 1;
  }
  g_dbus_connection_set_exit_on_close(bus, TRUE);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable{&on_call, nullptr, nullptr, {}};
  g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, &server,
                                    nullptr, nullptr);
  server.loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name_on_connection(
      bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
      +[](GDBusConnection*, const gchar*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); },
      server.loop, nullptr);
  g_main_loop_run(server.loop);
  return 0;
}
