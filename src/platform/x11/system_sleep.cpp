/*
 * Runs a handler when the machine wakes, by following logind's sleep signal on a D-Bus connection
 * of its own. The work is a chain of main loop callbacks: connect starts opening the bus,
 * on_connected passes the connection to listen, and listen subscribes and then sends one call
 * whose answer reaches on_owner_known. From then on on_signal handles each announcement and
 * on_closed reports the loss of the bus. All of them share one State, owned by the watch and
 * reached by the callbacks through weak references, so the watch can be destroyed at any stage of
 * the chain.
 */
#include "platform/x11/system_sleep.hpp"

#include <gio/gio.h>

#include <exception>
#include <utility>

#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::platform::x11 {

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";

struct GErrorFree {
  void operator()(GError* e) const {
    if (e != nullptr) g_error_free(e);
  }
};
using OwnedGError = std::unique_ptr<GError, GErrorFree>;

struct GFreeChars {
  void operator()(gchar* s) const { g_free(s); }
};
using OwnedChars = std::unique_ptr<gchar, GFreeChars>;

struct GVariantUnref {
  void operator()(GVariant* v) const {
    if (v != nullptr) g_variant_unref(v);
  }
};
using OwnedVariant = std::unique_ptr<GVariant, GVariantUnref>;

// A null error counts as not cancelled, so callers may pass the error of a call that succeeded.
bool cancelled(const GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

}  // namespace

// Lives as long as the watch; the callbacks hold a weak reference each, so
// that a callback arriving after the watch is gone does nothing.
struct SystemSleepWatch::State {
  std::function<void()> on_wake;
  // One cancellable serves both asynchronous calls, so the destructor can stop whichever is
  // pending.
  GCancellable* cancellable = g_cancellable_new();
  // Null until listen takes over the reference that on_connected received; the two ids below stay
  // 0 until then.
  GDBusConnection* connection = nullptr;
  guint subscription = 0;
  gulong closed_handler = 0;

  using Weak = std::weak_ptr<State>;

  // GLib carries user data as a bare pointer, so each registration gets its own weak_ptr on the
  // heap, to be deleted exactly once. The one-shot callbacks delete theirs themselves; the signal
  // registrations leave it to their destroy notify. A strong reference here would keep State alive
  // through its own subscriptions.
  static gpointer weak_copy(const std::shared_ptr<State>& self) { return new Weak(self); }
  static void weak_free(gpointer data) { delete static_cast<Weak*>(data); }
  static std::shared_ptr<State> lock(gpointer data) { return static_cast<Weak*>(data)->lock(); }

  ~State() {
    // Pending calls still complete after this, with a cancelled error. Their callbacks then find
    // no State, free their weak copy and log nothing.
    g_cancellable_cancel(cancellable);
    if (connection != nullptr) {
      if (subscription != 0) g_dbus_connection_signal_unsubscribe(connection, subscription);
      // Disconnected before the close below, so that closing on purpose is not reported as a lost
      // bus.
      if (closed_handler != 0) g_signal_handler_disconnect(connection, closed_handler);
      g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
      g_object_unref(connection);
    }
    g_object_unref(cancellable);
  }

  // `self` is the shared_ptr that owns this object, passed along because the weak copies can only
  // be made from it.
  void connect(const std::shared_ptr<State>& self, const std::string& bus_address) {
    std::string address = bus_address;
    if (address.empty()) {
      GError* raw = nullptr;
      OwnedChars found{g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &raw)};
      // Wrapped only after the call, because the call is what fills `raw`.
      OwnedGError error{raw};
      if (!found) {
        log::info(log::targets::kX11, "no system bus ({}): system sleep and wake are not followed",
                  error ? error->message : "no address");
        return;
      }
      address = found.get();
    }
    // A private connection, not GLib's shared one, which is why the destructor may close it. The
    // message bus flag makes GDBus introduce itself to the bus, without which the bus would not
    // serve it.
    g_dbus_connection_new_for_address(address.c_str(),
                                      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                      nullptr, cancellable, &State::on_connected, weak_copy(self));
  }

  static void on_connected(GObject*, GAsyncResult* result, gpointer data) {
    GError* raw = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &raw);
    OwnedGError error{raw};
    // The strong reference is taken before the weak copy is deleted, since lock reads through
    // `data`.
    auto self = lock(data);
    weak_free(data);
    if (connection == nullptr) {
      if (self && !cancelled(error.get()))
        log::info(log::targets::kX11, "no system bus ({}): system sleep and wake are not followed",
                  error ? error->message : "no connection");
      return;
    }
    // The connection can succeed although the watch ended meanwhile; nobody else owns this
    // reference then, so it is released here.
    if (!self) {
      g_object_unref(connection);
      return;
    }
    self->listen(self, connection);
  }

  void listen(const std::shared_ptr<State>& self, GDBusConnection* bus) {
    connection = bus;
    // With this set to true, GDBus would end the whole process when the bus goes away.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    closed_handler = g_signal_connect_data(
        connection, "closed", G_CALLBACK(&State::on_closed), weak_copy(self),
        [](gpointer data, GClosure*) { weak_free(data); }, GConnectFlags{});
    subscription =
        g_dbus_connection_signal_subscribe(connection, kLogind, "org.freedesktop.login1.Manager", "PrepareForSleep",
                                           "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                           &State::on_signal, weak_copy(self), &State::weak_free);
    // A round trip after the subscription: once the answer is here, the bus
    // has the match rule too, and signals from now on reach the watch.
    g_dbus_connection_call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", g_variant_new("(s)", kLogind), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
                           -1, cancellable, &State::on_owner_known, weak_copy(self));
  }

  static void on_owner_known(GObject* source, GAsyncResult* result, gpointer data) {
    GError* raw = nullptr;
    OwnedVariant reply{g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw)};
    OwnedGError error{raw};
    auto self = lock(data);
    weak_free(data);
    if (!self || cancelled(error.get())) return;
    gboolean owned = FALSE;
    // Whether logind runs only changes the wording of the log line; the subscription is already in
    // place.
    if (reply) g_variant_get(reply.get(), "(b)", &owned);
    log::info(log::targets::kX11, "system sleep and wake followed through logind on the system bus{}",
              owned ? "" : " (logind is not running now)");
  }

  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                        gpointer data) {
    // Holding `self` to the end keeps State, and the handler inside it, alive even if the handler
    // destroys the watch. `data` is not freed here, because the next signal uses it again.
    auto self = lock(data);
    if (!self) return;
    // g_variant_get requires a matching format, so another signature is turned away first.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) {
      log::debug(log::targets::kX11, "PrepareForSleep with the parameters {} ignored",
                 g_variant_get_type_string(parameters));
      return;
    }
    gboolean going_to_sleep = FALSE;
    g_variant_get(parameters, "(b)", &going_to_sleep);
    if (going_to_sleep) {
      log::debug(log::targets::kX11, "the system is going to sleep");
      return;
    }
    // A callback of the main loop: nothing may be thrown past it.
    try {
      if (self->on_wake) self->on_wake();
    } catch (const std::exception& e) {
      log::error(log::targets::kX11, "system wake handler failed: {}", e.what());
    } catch (...) {
      log::error(log::targets::kX11, "system wake handler failed");
    }
  }

  // Only logs: the connection and its ids stay in State until the destructor releases them. GDBus
  // passes no error when the close was requested locally.
  static void on_closed(GDBusConnection*, gboolean, GError* error, gpointer data) {
    if (!lock(data)) return;
    log::info(log::targets::kX11, "the system bus went away ({}): system sleep and wake are no longer followed",
              error != nullptr ? error->message : "closed");
  }
};

SystemSleepWatch::SystemSleepWatch(const std::string& bus_address, std::function<void()> on_wake)
    : state_(std::make_shared<State>()) {
  // The handler is set before connecting, so no callback can find it missing. connect needs the
  // finished shared_ptr, so State's own constructor could not call it.
  state_->on_wake = std::move(on_wake);
  state_->connect(state_, bus_address);
}

SystemSleepWatch::~SystemSleepWatch() = default;

}  // namespace tessmar::platform::x11
