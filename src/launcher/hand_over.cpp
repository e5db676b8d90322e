#include "launcher/hand_over.hpp"

#include <gio/gio.h>

#include <cstring>
#include <memory>
#include <string_view>

namespace tessmar::launcher {
namespace {

// "--help", "-h", "--version" or "-V" among the words: the program answers
// them itself, without the running instance.
bool asks_about_the_program(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view w = argv[i] != nullptr ? argv[i] : "";
    if (w == "--help" || w == "-h" || w == "--version" || w == "-V") return true;
  }
  return false;
}

bool name_has_owner(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

}  // namespace

std::optional<std::string> known_session_bus() {
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (address == nullptr) return std::nullopt;
  std::string text = address;
  g_free(address);
  // GLib would start a bus of its own for this session.
  if (text.empty() || text.starts_with("autolaunch:")) return std::nullopt;
  return text;
}

std::optional<int> hand_over_to_running_instance(int argc, char** argv) {
  if (asks_about_the_program(argc, argv) || !known_session_bus()) return std::nullopt;
  // GLib shares one connection to the session bus per process: kept open
  // here, it is the one the program's own claim of the id goes on with.
  static const std::unique_ptr<GDBusConnection, decltype(&g_object_unref)> bus(g_bus_get_sync(G_BUS_TYPE_SESSION,
                                                                                              nullptr, nullptr),
                                                                               &g_object_unref);
  if (!bus || !name_has_owner(bus.get(), kApplicationId)) return std::nullopt;
  // A launcher never becomes the primary instance: it forwards the command
  // line to the owner of the id and answers its code.
  GApplication* app =
      g_application_new(kApplicationId,
                        static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_IS_LAUNCHER));
  GError* error = nullptr;
  std::optional<int> code;
  if (g_application_register(app, nullptr, &error) && g_application_get_is_remote(app)) {
    code = g_application_run(app, argc, argv);
  }
  g_clear_error(&error);
  g_object_unref(app);
  return code;
}

}  // namespace tessmar::launcher
