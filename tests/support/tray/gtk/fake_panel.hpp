/*
 * Stands in for a desktop panel in tests, in two halves that meet on one D-Bus address. The first
 * serves the watcher name from its own thread and main context, and records registering items in a
 * list the test reads under a mutex. The second runs on the caller's thread, turns asynchronous
 * D-Bus calls into blocking ones, and copies a menu reply into a tree of plain values. A test
 * starts the watcher before the tray icon is made, takes an item's bus name and path from it, then
 * reads the menu path, the layout and the entry ids needed for clicks.
 */
#pragma once
// Test support: what a desktop panel is to the tray, on a private session
// bus. A minimal StatusNotifierWatcher (items register with it, as with a
// panel), and a client that reads an item's properties and its exported menu
// (com.canonical.dbusmenu) and clicks entries through the menu's Event
// method. Header-only, for tests.

#include <gio/gio.h>
#include <glib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "result.hpp"
#include "support/patience.hpp"

namespace tessmar::tray::gtk::testing {

using namespace std::chrono_literals;

// Drops one reference, so a VariantPtr must be given a reference of its own, not a borrowed or
// floating one.
struct VariantDeleter {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantDeleter>;

// Opens a connection of its own rather than GLib's shared one, so both halves of the fake stay
// apart from the item's connection even in one process. The caller owns the returned reference; on
// failure the result is null and the text goes to `error` when that is given.
inline GDBusConnection* connect_bus(const std::string& address, std::string* error) {
  GError* e = nullptr;
  // A message bus expects a Hello first; the second flag makes GLib send it and obtain the unique
  // name.
  auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GDBusConnection* c = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &e);
  if (c == nullptr && error != nullptr) *error = e != nullptr ? e->message : "cannot connect";
  g_clear_error(&e);
  return c;
}

// The StatusNotifierWatcher a panel provides, on a thread of its own.
class Watcher {
 public:
  struct Item {
    std::string bus_name;  // the registering connection
    std::string path;      // the item's object path
  };

  // Blocks until the thread reports through the promise: an empty string means the name was
  // requested and the loop exists, other text is the error. On failure the destructor finds no
  // loop to quit and just joins the thread.
  static Result<std::unique_ptr<Watcher>> start(const std::string& address) {
    std::unique_ptr<Watcher> w(new Watcher);
    std::promise<std::string> ready;
    auto ready_future = ready.get_future();
    w->thread_ = std::thread([self = w.get(), address, &ready] { self->run(address, ready); });
    auto error = ready_future.get();
    if (!error.empty()) return fail(error);
    return w;
  }

  ~Watcher() {
    if (loop_ != nullptr) {
      GMainLoop* loop = loop_;
      // The quit runs as a source on the watcher's context, so it takes effect even when the loop
      // has been created but not yet entered; a direct quit at that moment would be lost.
      g_main_context_invoke(
          context_,
          +[](gpointer l) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(l));
            return G_SOURCE_REMOVE;
          },
          loop);
    }
    // The thread uses members of this object until it ends, so they must not be destroyed before
    // the join.
    if (thread_.joinable()) thread_.join();
  }

  // How many items registered so far.
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

  // The item that registered as number `index` (from 0), when it did.
  std::optional<Item> item(std::size_t index) {
    std::lock_guard lock(mutex_);
    if (index >= items_.size()) return std::nullopt;
    return items_[index];
  }

  // Waits until item number `index` (from 0) registered.
  std::optional<Item> wait_for_item(std::size_t index,
                                    std::chrono::milliseconds timeout = ::tessmar::testing::kPatience) {
    std::unique_lock lock(mutex_);
    // Index 0 needs one item, index 2 needs three. The predicate is checked before waiting, so an
    // item that registered earlier is returned at once.
    if (!changed_.wait_for(lock, timeout, [&] { return items_.size() > index; })) return std::nullopt;
    return items_[index];
  }

 private:
  Watcher() = default;

  // GDBus checks incoming calls against this description before the handlers run. Both methods
  // take one string, which is why `on_call` can unpack its parameters before looking at the method
  // name; a method with other arguments would break that.
  static constexpr const char* kXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

  void run(const std::string& address, std::promise<std::string>& ready) {
    context_ = g_main_context_new();
    // GDBus delivers an object's calls to the context that was the thread default at registration.
    // Pushing this one first makes the handlers run on this thread, inside the loop below.
    g_main_context_push_thread_default(context_);
    std::string error;
    GDBusConnection* c = connect_bus(address, &error);
    if (c == nullptr) {
      ready.set_value("watcher: " + error);
      return;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable{&Watcher::on_call, &Watcher::on_get, nullptr, {}};
    // The object is exported before the name is requested, so a client that sees the name appear
    // can call it straight away.
    g_dbus_connection_register_object(c, "/StatusNotifierWatcher", node->interfaces[0], &vtable, this, nullptr,
                                      nullptr);
    GError* e = nullptr;
    GVariant* owned =
        g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                                    static_cast<int>(::tessmar::testing::kPatience.count()), nullptr, &e);
    if (owned == nullptr) {
      ready.set_value(std::string("watcher: RequestName failed: ") + (e != nullptr ? e->message : ""));
      g_clear_error(&e);
      return;
    }
    g_variant_unref(owned);
    // Must come before the promise is fulfilled: the destructor reads `loop_` from another thread,
    // and the promise is what makes the write visible there.
    loop_ = g_main_loop_new(context_, FALSE);
    ready.set_value("");
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
    g_dbus_node_info_unref(node);
    g_dbus_connection_close_sync(c, nullptr, nullptr);
    g_object_unref(c);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  // Appends without looking for duplicates, so an item that registers twice takes two indexes. A
  // host registration gets the same empty reply but is not recorded.
  static void on_call(GDBusConnection* c, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                      GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Watcher*>(data);
    const gchar* service = nullptr;
    g_variant_get(params, "(&s)", &service);
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
      Item item;
      // An argument starting with a slash is an object path, and the caller's own connection is
      // the bus name: "/a/b" from ":1.7" becomes ":1.7" and "/a/b". Otherwise the argument is the
      // bus name, and the path is the default one.
      item.bus_name = service[0] == '/' ? sender : service;
      item.path = service[0] == '/' ? service : "/StatusNotifierItem";
      {
        std::lock_guard lock(self->mutex_);
        self->items_.push_back(item);
      }
      // Notified after the lock is released, so a woken waiter can take the mutex at once.
      self->changed_.notify_all();
      g_dbus_connection_emit_signal(c, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                    "StatusNotifierItemRegistered",
                                    g_variant_new("(s)", (item.bus_name + item.path).c_str()), nullptr);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                          gpointer data) {
    auto* self = static_cast<Watcher*>(data);
    if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    // What remains of the declared properties is the item list, with bus name and path joined into
    // one string, as in the signal.
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
    std::lock_guard lock(self->mutex_);
    for (const auto& i : self->items_) g_variant_builder_add(&b, "s", (i.bus_name + i.path).c_str());
    return g_variant_builder_end(&b);
  }

  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  // Guards `items_`, which the watcher's thread extends while test threads read it. Entries are
  // not removed, so an index keeps its meaning.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Item> items_;
};

// One entry of an exported menu, as a panel reads it.
struct MenuNode {
  // The defaults stand for properties the menu leaves out: `parse` overwrites a field when its key
  // is present.
  std::int32_t id = 0;
  std::string label;  // "" for separators
  std::string type;   // "separator" or ""
  bool enabled = true;
  bool visible = true;
  std::string toggle_type;  // "checkmark" for check items
  std::int32_t toggle_state = -1;
  bool submenu = false;
  std::vector<MenuNode> children;

  // The first entry (depth first) with that label.
  const MenuNode* find(const std::string& text) const {
    // The node itself is tested first, so an empty text matches a root without a label. The result
    // points into this tree and is valid as long as the tree is.
    if (label == text) return this;
    for (const auto& c : children) {
      if (const auto* f = c.find(text)) return f;
    }
    return nullptr;
  }
  // One line an entry: "[x] 40%", "---", "> Intensity" with children indented, "(disabled)" at the end.
  void render(std::vector<std::string>& out, const std::string& indent = "") const {
    // Starts at the children, so the root gets no line. A disabled, checked "40%" one level down
    // gives "  [x] 40% (disabled)".
    for (const auto& c : children) {
      std::string line = indent;
      if (c.type == "separator") {
        line += "---";
      } else {
        if (c.toggle_type == "checkmark") line += c.toggle_state == 1 ? "[x] " : "[ ] ";
        if (c.submenu) line += "> ";
        line += c.label;
        if (!c.enabled) line += " (disabled)";
      }
      out.push_back(line);
      if (c.submenu) c.render(out, indent + "  ");
    }
  }
};

// A panel's side: reads items and their menus, clicks entries. Calls are
// made asynchronously and `pump` runs while waiting, so the item may live
// in the same process, served by the default main context.
class PanelClient {
 public:
  using Pump = std::function<void()>;

  // `pump` may be empty; `call` then just iterates the main context.
  static Result<std::unique_ptr<PanelClient>> connect(const std::string& address, Pump pump) {
    std::string error;
    GDBusConnection* c = connect_bus(address, &error);
    if (c == nullptr) return fail(error);
    std::unique_ptr<PanelClient> client(new PanelClient);
    client->connection_ = c;
    client->pump_ = std::move(pump);
    return client;
  }
  ~PanelClient() {
    if (connection_ != nullptr) g_object_unref(connection_);
  }

  // Returns when the reply, an error or GDBus's own timeout arrives. A floating `params` is
  // consumed by the call.
  Result<VariantPtr> call(const std::string& bus_name, const std::string& path, const char* iface, const char* method,
                          GVariant* params, std::chrono::milliseconds timeout = ::tessmar::testing::kPatience) {
    struct Reply {
      bool done = false;
      GVariant* value = nullptr;
      std::string error;
    } reply;
    // The callback writes to `reply` on this stack frame, so the function must not return before
    // `done` is set.
    g_dbus_connection_call(
        connection_, bus_name.c_str(), path.c_str(), iface, method, params, nullptr, G_DBUS_CALL_FLAGS_NONE,
        static_cast<int>(timeout.count()), nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* r = static_cast<Reply*>(data);
          GError* e = nullptr;
          r->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &e);
          if (e != nullptr) r->error = e->message;
          g_clear_error(&e);
          r->done = true;
        },
        &reply);
    // The callback is dispatched on the context that was the thread default when the call was
    // made, so that one has to be iterated; null means the global default.
    GMainContext* ctx = g_main_context_get_thread_default();
    while (!reply.done) {
      if (pump_) pump_();
      // Does not block, so the pump gets its turn again after the short sleep even when no event
      // arrives.
      g_main_context_iteration(ctx, FALSE);
      std::this_thread::sleep_for(1ms);
    }
    if (reply.value == nullptr) return fail(reply.error);
    return VariantPtr(reply.value);
  }

  Result<VariantPtr> property(const std::string& bus_name, const std::string& path, const char* iface,
                              const char* name) {
    auto r = call(bus_name, path, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", iface, name));
    if (!r) return r;
    GVariant* inner = nullptr;
    // Get wraps the value in a variant. Unpacking yields a new reference, so the value outlives
    // the reply.
    g_variant_get(r->get(), "(v)", &inner);
    return VariantPtr(inner);
  }

  // A failed call and a value of another type both give "", which lets a caller poll until the
  // property is there. Object paths are accepted because the Menu property is one.
  std::string string_property(const std::string& bus_name, const std::string& path, const char* name) {
    auto v = property(bus_name, path, "org.kde.StatusNotifierItem", name);
    if (!v || (!g_variant_is_of_type(v->get(), G_VARIANT_TYPE_STRING) &&
               !g_variant_is_of_type(v->get(), G_VARIANT_TYPE_OBJECT_PATH))) {
      return "";
    }
    return g_variant_get_string(v->get(), nullptr);
  }

  // The whole menu through GetLayout(0, -1, []).
  Result<MenuNode> layout(const std::string& bus_name, const std::string& menu_path) {
    // The "^as" format reads a null-terminated array, so this is the empty list of property names.
    const char* none[] = {nullptr};
    auto r = call(bus_name, menu_path, "com.canonical.dbusmenu", "GetLayout", g_variant_new("(ii^as)", 0, -1, none));
    if (!r) return fail(r.error());
    guint32 revision = 0;
    GVariant* root = nullptr;
    g_variant_get(r->get(), "(u@(ia{sv}av))", &revision, &root);
    // The "@" format hands out a reference, released here after `parse` has copied what it needs.
    VariantPtr keep(root);
    return parse(root);
  }

  // `id` is the one read by `layout`.
  Result<void> click(const std::string& bus_name, const std::string& menu_path, std::int32_t id) {
    auto r = call(bus_name, menu_path, "com.canonical.dbusmenu", "Event",
                  g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
    if (!r) return fail(r.error());
    return {};
  }

  // Borrowed: the client keeps its reference, so the pointer must not be unreferenced by the
  // caller.
  GDBusConnection* connection() const { return connection_; }

 private:
  PanelClient() = default;

  // Builds the tree recursively from (id, properties, children). Strings are copied, so the result
  // does not depend on the reply.
  static MenuNode parse(GVariant* node) {
    MenuNode n;
    GVariant* props = nullptr;
    GVariant* children = nullptr;
    g_variant_get(node, "(i@a{sv}@av)", &n.id, &props, &children);
    GVariantIter it;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    g_variant_iter_init(&it, props);
    // The key is borrowed from the dictionary, but each value comes with a reference that must be
    // released before the next round.
    while (g_variant_iter_next(&it, "{&sv}", &key, &value)) {
      const std::string k = key;
      if (k == "label") n.label = g_variant_get_string(value, nullptr);
      if (k == "type") n.type = g_variant_get_string(value, nullptr);
      if (k == "enabled") n.enabled = g_variant_get_boolean(value) != FALSE;
      if (k == "visible") n.visible = g_variant_get_boolean(value) != FALSE;
      if (k == "toggle-type") n.toggle_type = g_variant_get_string(value, nullptr);
      if (k == "toggle-state") n.toggle_state = g_variant_get_int32(value);
      if (k == "children-display") n.submenu = std::string(g_variant_get_string(value, nullptr)) == "submenu";
      g_variant_unref(value);
    }
    GVariantIter ci;
    g_variant_iter_init(&ci, children);
    GVariant* child = nullptr;
    while ((child = g_variant_iter_next_value(&ci)) != nullptr) {
      // Children travel boxed in variants, so each is unwrapped before it is parsed.
      GVariant* inner = g_variant_get_variant(child);
      auto c = parse(inner);
      // A hidden entry is dropped with its whole subtree, so `find` and `render` see what a user
      // would. The root's own flag is not checked.
      if (c.visible) n.children.push_back(std::move(c));
      g_variant_unref(inner);
      g_variant_unref(child);
    }
    g_variant_unref(props);
    g_variant_unref(children);
    return n;
  }

  GDBusConnection* connection_ = nullptr;
  Pump pump_;
};

}  // namespace tessmar::tray::gtk::testing
