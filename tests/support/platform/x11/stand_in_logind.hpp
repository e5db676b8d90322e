#pragma once
// Test support: a stand-in for the login manager on a private system bus. It
// owns org.freedesktop.login1 and sends PrepareForSleep from
// /org/freedesktop/login1 (interface org.freedesktop.login1.Manager) as
// logind does around a system sleep. Header-only; GDBus, no main loop needed.

#include <gio/gio.h>

#include <memory>
#include <string>

#include "result.hpp"
#include "support/patience.hpp"

namespace tessmar::platform::x11::testing {

class StandInLogind {
 public:
  // Connects to the bus at `address` and takes the name (an impostor,
  // `own_name` false, only sends).
  static Result<std::unique_ptr<StandInLogind>> start(const std::string& address, bool own_name = true) {
    GError* error = nullptr;
    GDBusConnection* connection =
        g_dbus_connection_new_for_address_sync(address.c_str(),
                                               static_cast<GDBusConnectionFlags>(
                                                   G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, &error);
    if (connection == nullptr) return fail(take(error));
    std::unique_ptr<StandInLogind> logind(new StandInLogind(connection));
    if (!own_name) return logind;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.login1", 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, static_cast<int>(::tessmar::testing::kPatience.count()), nullptr, &error);
    if (reply == nullptr) return fail(take(error));
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    if (answer != 1 /* DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER */) return fail("org.freedesktop.login1 is taken");
    return logind;
  }

  ~StandInLogind() {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  StandInLogind(const StandInLogind&) = delete;
  StandInLogind& operator=(const StandInLogind&) = delete;

  // Sends PrepareForSleep(going_to_sleep): false means the system woke.
  Result<void> prepare_for_sleep(bool going_to_sleep) {
    return send(g_variant_new("(b)", going_to_sleep ? TRUE : FALSE));
  }

  // Sends PrepareForSleep with any parameters (a malformed signal).
  Result<void> send(GVariant* parameters) {
    GError* error = nullptr;
    if (!g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", "PrepareForSleep", parameters, &error))
      return fail(take(error));
    if (!g_dbus_connection_flush_sync(connection_, nullptr, &error)) return fail(take(error));
    return {};
  }

  // Answers once the bus has handled everything sent before (a round trip).
  Result<void> sync() {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "GetId", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                    static_cast<int>(::tessmar::testing::kPatience.count()), nullptr, &error);
    if (reply == nullptr) return fail(take(error));
    g_variant_unref(reply);
    return {};
  }

 private:
  explicit StandInLogind(GDBusConnection* connection) : connection_(connection) {}

  static std::string take(GError* error) {
    std::string text = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return text;
  }

  GDBusConnection* connection_;
};

}  // namespace tessmar::platform::x11::testing
