/*
 * Runs the page's host commands: window title and look, file dialogs, links, notifications,
 * restart and logging. host_commands builds one shared Context and returns two functions: one
 * tells whether a name is in the command table, the other looks the name up and calls its handler.
 * A handler either answers at once or moves the answer function into a D-Bus call or a dialog,
 * which answers later and keeps the Context alive until then. Theme changes travel the other way,
 * from the desktop portal's signal through SystemTheme to the page as an event.
 */
#include "windows/host_commands.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "components/glib_handles.hpp"
#include "components/single_instance.hpp"
#include "infra/paths/paths.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"
#include "windows/system_theme.hpp"

namespace tessmar::windows {

namespace {

using core::json::Json;

constexpr std::string_view kPageLogTarget = "webview";
constexpr int kBusTimeoutMs = 5000;

// State the handlers share. The run function holds a reference, and so does each pending bus call
// and open dialog, so the Context outlives them.
struct Context {
  HostCommandParts parts;
  GDBusConnection* bus = nullptr;  // held for the program's life
  guint theme_watch = 0;
  // The folder of the file last chosen in a file dialog, for this run.
  std::string last_folder;
  std::unique_ptr<SystemTheme> theme;

  ~Context() {
    // The subscription holds a bare pointer to this Context, so it has to end before the object
    // does, and while the connection is still referenced.
    if (theme_watch != 0) g_dbus_connection_signal_unsubscribe(bus, theme_watch);
    if (bus != nullptr) g_object_unref(bus);
  }

  // Connects on first use and keeps the connection for later calls. A failure leaves bus null, so
  // the next call tries again. The connecting is synchronous and blocks the caller.
  Result<GDBusConnection*> connection() {
    if (bus != nullptr) return bus;
    // Never one started for us (GLib would launch a bus for an unknown address).
    if (parts.bus_address.empty() && !components::session_bus_known(infra::paths::process_env()))
      return fail("no session bus");
    components::GErrorHolder error;
    // An address given in the parts gets a connection of its own; otherwise GLib's shared session
    // connection is used. The MESSAGE_BUS_CONNECTION flag makes GLib register with the bus,
    // without which the bus would not route calls.
    bus = parts.bus_address.empty()
              ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out())
              : g_dbus_connection_new_for_address_sync(parts.bus_address.c_str(),
                                                       static_cast<GDBusConnectionFlags>(
                                                           G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                       nullptr, nullptr, error.out());
    if (bus == nullptr) return fail(error.message("no session bus"));
    return bus;
  }
};

using Ctx = std::shared_ptr<Context>;
using Run = void (*)(const Ctx&, const Json& args, ipc::AnswerFn& answer);

// A missing key, a null and a value of another type all give the same error.
Result<std::string> string_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return fail(std::string("`") + key + "` must be a string");
  return it->get<std::string>();
}

ipc::Answer done() { return ipc::json_null(); }
ipc::Answer failed(std::string text) { return std::unexpected(std::move(text)); }

// Null when the parts hold no window: a new title is then dropped, and a file dialog opens without
// a parent.
GtkWindow* window_of(const Ctx& c) { return c->parts.window != nullptr ? GTK_WINDOW(c->parts.window) : nullptr; }

// One call on the bus whose reply finishes the command.
using Reply = std::function<ipc::Answer(Result<GVariant*>)>;

// Turns a reply or a failure into one answer: on_reply gets a GVariant or an error text and
// returns what the command answers. Without a bus this happens before bus_call returns, otherwise
// later in the callback. A floating params is used up either way.
void bus_call(const Ctx& c, const char* name, const char* path, const char* iface, const char* method, GVariant* params,
              const GVariantType* reply_type, ipc::AnswerFn answer, Reply on_reply) {
  auto bus = c->connection();
  if (!bus) {
    // The call that would have consumed the floating params is not made, so it is sunk and
    // released here to free it.
    if (params != nullptr) g_variant_unref(g_variant_ref_sink(params));
    return answer(on_reply(fail(bus.error())));
  }
  struct Call {
    ipc::AnswerFn answer;
    Reply on_reply;
    Ctx ctx;
  };
  // Owned by the callback, which GLib runs once for a reply, an error or the time-out; the
  // unique_ptr there frees it on both ways out.
  auto* call = new Call{std::move(answer), std::move(on_reply), c};
  g_dbus_connection_call(
      *bus, name, path, iface, method, params, reply_type, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        components::GErrorHolder error;
        // Where a reply_type was given, a reply of another type also comes back as null with an
        // error, so on_reply can unpack the expected type without checking it.
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out());
        if (reply == nullptr) return call->answer(call->on_reply(fail(error.message("no reply"))));
        call->answer(call->on_reply(reply));
        // Released only after on_reply has run, since that function merely borrows the reply and
        // must not keep it.
        g_variant_unref(reply);
      },
      call);
}

// ---- window ----

void set_window_title(const Ctx& c, const Json& args, ipc::AnswerFn& answer) {
  auto title = string_arg(args, "title");
  if (!title) return answer(failed(title.error()));
  if (auto* w = window_of(c)) gtk_window_set_title(w, title->c_str());
  answer(done());
}

void set_window_theme(const Ctx& c, const Json& args, ipc::AnswerFn& answer) {
  auto theme = string_arg(args, "theme");
  if (!theme || (*theme != "dark" && *theme != "light")) return answer(failed("`theme` must be \"dark\" or \"light\""));
  c->theme->set_window_look(*theme == "dark");
  answer(done());
}

// The portal answers `v` holding the value; older ones nest it once more.
std::optional<unsigned> color_scheme_value(GVariant* reply) {
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // g_variant_get has already opened one layer. A reply with one wrapper around the number 1 skips
  // this loop, and one with two wrappers goes round once; both give 1. Each turn takes the inner
  // variant before it releases the outer one.
  while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  std::optional<unsigned> out;
  if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) out = g_variant_get_uint32(value);
  if (value != nullptr) g_variant_unref(value);
  return out;
}

// The portal's change signal: (namespace, key, value).
void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                        gpointer data) {
  auto* c = static_cast<Context*>(data);
  const gchar* group = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // The two strings are borrowed from params, but value comes with a reference of its own,
  // released at the end.
  g_variant_get(params, "(&s&sv)", &group, &key, &value);
  if (g_str_equal(group, "org.freedesktop.appearance") && g_str_equal(key, "color-scheme")) {
    GVariant* wrapped = g_variant_new("(v)", value);  // the form Read answers
    g_variant_ref_sink(wrapped);
    // A value that is not a uint32 leaves the last scheme in place, whereas get_system_theme
    // passes an empty scheme on when its Read fails.
    if (auto scheme = color_scheme_value(wrapped)) c->theme->set_portal_scheme(*scheme);
    g_variant_unref(wrapped);
  }
  g_variant_unref(value);
}

// A missing bus is only logged: the commands are still offered, and get_system_theme tries to
// connect again when it is called.
void watch_system_theme(const Ctx& c) {
  auto bus = c->connection();
  if (!bus) {
    log::warn(log::targets::kLib, "the desktop's colour scheme is not watched: {}", bus.error());
    return;
  }
  c->theme_watch =
      g_dbus_connection_signal_subscribe(*bus, "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Settings",
                                         "SettingChanged", "/org/freedesktop/portal/desktop", nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, &on_setting_changed, c.get(), nullptr);
}

void get_system_theme(const Ctx& c, const Json&, ipc::AnswerFn& answer) {
  bus_call(c, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
           "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
           std::move(answer), [c](Result<GVariant*> reply) -> ipc::Answer {
             // Without a portal (or without its setting) GTK's own settings tell.
             std::optional<unsigned> scheme;
             if (reply) scheme = color_scheme_value(*reply);
             // Set before theme() is read, so that the answer already takes the portal's value
             // into account.
             c->theme->set_portal_scheme(scheme);
             return ipc::json_string(c->theme->theme());
           });
}

// ---- file dialogs ----

void add_filters(GtkFileChooser* chooser, const Json& args) {
  auto filters = args.find("filters");
  if (filters == args.end() || !filters->is_array()) return;
  for (const auto& f : *filters) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    if (auto name = f.find("name"); name != f.end() && name->is_string())
      gtk_file_filter_set_name(filter, name->get_ref<const std::string&>().c_str());
    if (auto exts = f.find("extensions"); exts != f.end() && exts->is_array()) {
      for (const auto& ext : *exts) {
        // An extension is given without its dot: png becomes the pattern *.png. Entries that are
        // not strings are passed over.
        if (ext.is_string()) gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
  }
}

// The folder a file dialog starts in: the one of the file last chosen while
// it still exists, else the first folder of the parts, else the home folder.
std::string start_folder(const Context& c) {
  if (!c.last_folder.empty() && g_file_test(c.last_folder.c_str(), G_FILE_TEST_IS_DIR)) return c.last_folder;
  if (!c.parts.first_folder.empty()) return c.parts.first_folder;
  return g_get_home_dir();
}

// A dialog waiting for the user, until its response (or its end) answers.
struct PendingDialog {
  // Kept for last_folder, which the response writes long after the command has returned.
  Ctx ctx;
  // Empty once the response has answered, which tells the clean-up function not to answer again.
  ipc::AnswerFn answer;
};

void on_dialog_response(GtkNativeDialog* d, gint response, gpointer) {
  auto* pending = static_cast<PendingDialog*>(g_object_get_data(G_OBJECT(d), "tessmar-dialog"));
  ipc::Answer result = ipc::json_null();
  if (response == GTK_RESPONSE_ACCEPT) {
    // Null for a choice that has no local path; the page then gets the same JSON null as after a
    // cancel.
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
      result = ipc::json_string(file);
      if (pending != nullptr) {
        // Remembered for start_folder: after /data/a.json is chosen, the next dialog opens in
        // /data if that still exists.
        gchar* folder = g_path_get_dirname(file);
        pending->ctx->last_folder = folder;
        g_free(folder);
      }
      g_free(file);
    }
  }
  // The answer is moved out before it is called, so when the unref below frees the PendingDialog,
  // nothing is left there to answer.
  if (pending != nullptr && pending->answer) std::exchange(pending->answer, nullptr)(std::move(result));
  g_object_unref(d);  // the reference the command took
}

// The optional text argument `key`: nothing when absent or null.
Result<std::optional<std::string>> optional_text(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return fail(std::string("`") + key + "` must be a string");
  return std::optional(it->get<std::string>());
}

// Both text arguments are checked before the dialog exists, so a bad one answers with an error and
// leaves nothing to free. Afterwards the answer belongs to the dialog and comes with the user's
// response, while the command itself returns at once.
void file_dialog(const Ctx& c, const Json& args, ipc::AnswerFn& answer, bool save) {
  auto title = optional_text(args, "title");
  if (!title) return answer(failed(title.error()));
  std::optional<std::string> name;
  // Read for a save only: an open dialog ignores defaultName, whatever its type.
  if (save) {
    auto given = optional_text(args, "defaultName");
    if (!given) return answer(failed(given.error()));
    name = std::move(*given);
  }
  const std::string shown_title = title->value_or(save ? "Save" : "Open");
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(shown_title.c_str(), window_of(c),
                                  save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  add_filters(chooser, args);
  gtk_file_chooser_set_current_folder(chooser, start_folder(*c).c_str());
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (name && !name->empty()) gtk_file_chooser_set_current_name(chooser, name->c_str());
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_object_set_data_full(G_OBJECT(dialog), "tessmar-dialog", new PendingDialog{c, std::move(answer)}, [](gpointer p) {
                           // A dialog that ends without a response still answers once.
    std::unique_ptr<PendingDialog> left(static_cast<PendingDialog*>(p));
    if (left->answer) left->answer(ipc::json_null());
  });
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), nullptr);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void open_file_dialog(const Ctx& c, const Json& args, ipc::AnswerFn& answer) { file_dialog(c, args, answer, false); }
void save_file_dialog(const Ctx& c, const Json& args, ipc::AnswerFn& answer) { file_dialog(c, args, answer, true); }

// ---- links and files ----

void open_url(const Ctx& c, const Json& args, ipc::AnswerFn& answer) {
  auto url = string_arg(args, "url");
  if (!url) return answer(failed(url.error()));
  // Checked before open_uri is called, so a file URI, for one, is refused here and goes no
  // further.
  if (auto ok = check_web_address(*url); !ok) return answer(failed(ok.error()));
  if (!c->parts.open_uri) return answer(failed("cannot open the address"));
  auto opened = c->parts.open_uri(*url);
  answer(opened ? done() : failed(opened.error()));
}

// The build's download page, for installing by hand after a failed update.
void open_download_page(const Ctx& c, const Json&, ipc::AnswerFn& answer) {
  // The address comes from the parts and not from the page's arguments, but has to pass the same
  // check as one the page sends.
  if (!check_web_address(c->parts.download_page)) return answer(failed("this build names no download page"));
  if (!c->parts.open_uri) return answer(failed("cannot open the address"));
  auto opened = c->parts.open_uri(c->parts.download_page);
  answer(opened ? done() : failed(opened.error()));
}

void reveal_file(const Ctx& c, const Json& args, ipc::AnswerFn& answer) {
  auto path = string_arg(args, "path");
  if (!path) return answer(failed(path.error()));
  if (!g_path_is_absolute(path->c_str())) return answer(failed("`path` must be an absolute path"));
  // Escapes what a URI cannot hold as it is, so a space in the path becomes %20.
  gchar* uri_text = g_filename_to_uri(path->c_str(), nullptr, nullptr);
  if (uri_text == nullptr) return answer(failed("`path` is not a file path"));
  const std::string uri = uri_text;
  g_free(uri_text);
  // The folder's URI is worked out now and copied into the reply function, because the path is
  // gone by the time the reply arrives.
  gchar* dir = g_path_get_dirname(path->c_str());
  gchar* dir_uri_text = g_filename_to_uri(dir, nullptr, nullptr);
  const std::string dir_uri = dir_uri_text != nullptr ? dir_uri_text : "";
  g_free(dir_uri_text);
  g_free(dir);
  // The ^as in the format reads this array up to its null, and g_variant_new copies the strings,
  // so these locals may go before the reply comes.
  const char* uris[] = {uri.c_str(), nullptr};
  // The file manager selects the file; without one the folder is opened.
  bus_call(c, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
           "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, std::move(answer),
           [c, dir_uri](Result<GVariant*> reply) -> ipc::Answer {
             if (reply) return done();
             // A failure of the call leads here, a missing bus included. With no opener or no
             // folder URI to fall back on, the bus error is what the page gets.
             if (!c->parts.open_uri || dir_uri.empty()) return failed(reply.error());
             auto opened = c->parts.open_uri(dir_uri);
             return opened ? done() : failed(opened.error());
           });
}

// ---- notifications ----

constexpr const char* kNotificationsName = "org.freedesktop.Notifications";

// Whether the bus's answer to ListActivatableNames holds the notification server's name.
bool names_hold_notifications(GVariant* reply) {
  GVariantIter* names = nullptr;
  g_variant_get(reply, "(as)", &names);
  bool found = false;
  const gchar* name = nullptr;
  while (!found && g_variant_iter_next(names, "&s", &name)) found = g_str_equal(name, kNotificationsName);
  // The names are borrowed from the reply, so only the iterator has to be freed, also when the
  // loop stops early.
  g_variant_iter_free(names);
  return found;
}

// A notification server is there when one owns its name, or when the bus
// starts one on demand (the service files of Xfce's, MATE's or dunst's).
void notification_granted(const Ctx& c, const Json&, ipc::AnswerFn& answer) {
  // Takes the place of the page's answer function in the first bus call. A true goes straight on
  // to the page; a false leads to the second question, whose answer is final.
  ipc::AnswerFn or_activatable = [c, answer = std::move(answer)](ipc::Answer owned) mutable {
    if (owned && owned->text == "true") return answer(std::move(owned));
    bus_call(c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListActivatableNames",
             nullptr, G_VARIANT_TYPE("(as)"), std::move(answer), [](Result<GVariant*> reply) -> ipc::Answer {
               return ipc::json_bool(reply && names_hold_notifications(*reply));
             });
  };
  bus_call(c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
           g_variant_new("(s)", kNotificationsName), G_VARIANT_TYPE("(b)"), std::move(or_activatable),
           [](Result<GVariant*> reply) -> ipc::Answer {
             // A failed call counts as not owned, so without a bus both questions end in false and
             // the page gets no error.
             gboolean owned = FALSE;
             if (reply) g_variant_get(*reply, "(b)", &owned);
             return ipc::json_bool(owned != FALSE);
           });
}

void request_notification_permission(const Ctx& c, const Json& args, ipc::AnswerFn& answer) {
  // The desktop asks nobody: notifications are granted where a server runs.
  ipc::AnswerFn as_permission = [answer = std::move(answer)](ipc::Answer a) mutable {
    // Reads the JSON text that notification_granted answers; anything but true, an error included,
    // becomes denied.
    const bool granted = a && a->text == "true";
    answer(ipc::json_string(granted ? "granted" : "denied"));
  };
  notification_granted(c, args, as_permission);
}

void notify(const Ctx& c, const Json& args, ipc::AnswerFn& answer) {
  auto title = string_arg(args, "title");
  if (!title) return answer(failed(title.error()));
  std::string body;
  // An absent or null body is sent as an empty text. Another type is refused before the builders
  // below are set up, as those have to be consumed or cleared once begun.
  if (auto it = args.find("body"); it != args.end() && !it->is_null()) {
    if (!it->is_string()) return answer(failed("`body` must be a string"));
    body = it->get<std::string>();
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("com.tessmar.app"));
  // g_variant_new consumes both builders, so neither needs clearing, even when there is no bus.
  // The 0 asks for a new notification instead of replacing one, and the -1 leaves the display time
  // to the server.
  bus_call(c, kNotificationsName, "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify",
           g_variant_new("(susssasa{sv}i)", "tessmar", 0U, "", title->c_str(), body.c_str(), &actions, &hints, -1),
           G_VARIANT_TYPE("(u)"), std::move(answer), [](Result<GVariant*> reply) -> ipc::Answer {
             if (!reply) return failed("cannot show the notification: " + reply.error());
             return done();
           });
}

// ---- process and log ----

void restart(const Ctx& c, const Json&, ipc::AnswerFn& answer) {
  if (!c->parts.restart) return answer(failed("restart is not available"));
  // Answered only when it fails: a restart ends this process.
  c->parts.restart();
}

void page_log(const Ctx&, const Json& args, ipc::AnswerFn& answer) {
  auto level = args.find("level");
  // The range matters because the number is cast to a log level below, counted the other way
  // round: 1 gives 5 - 1 = 4, and 5 gives 0.
  if (level == args.end() || !level->is_number_integer() || level->get<int>() < 1 || level->get<int>() > 5)
    return answer(failed("`level` must be 1 to 5"));
  auto message = string_arg(args, "message");
  if (!message) return answer(failed(message.error()));
  // The page's levels: 1 Trace ... 5 Error.
  log::write(static_cast<log::Level>(5 - level->get<int>()), kPageLogTarget, *message);
  answer(done());
}

struct Command {
  std::string_view name;
  Run run;
};

// The one list behind both handles and run: a handler that is not entered here cannot be reached
// by the page. Names are matched whole, and case counts.
constexpr std::array kCommands{
    Command{"host:set_window_title", &set_window_title},
    Command{"host:set_window_theme", &set_window_theme},
    Command{"host:get_system_theme", &get_system_theme},
    Command{"host:open_file_dialog", &open_file_dialog},
    Command{"host:save_file_dialog", &save_file_dialog},
    Command{"host:open_url", &open_url},
    Command{"host:open_download_page", &open_download_page},
    Command{"host:reveal_file", &reveal_file},
    Command{"host:notification_granted", &notification_granted},
    Command{"host:request_notification_permission", &request_notification_permission},
    Command{"host:notify", &notify},
    Command{"host:restart", &restart},
    Command{"host:log", &page_log},
};

const Command* find(std::string_view name) {
  for (const auto& c : kCommands) {
    if (c.name == name) return &c;
  }
  // Null means an unknown name. A found entry lies in a constant table, so its pointer stays
  // valid.
  return nullptr;
}

}  // namespace

Result<void> check_web_address(std::string_view url) {
  const std::string text(url);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return fail("`url` is not an address");
  // These strings belong to parsed, so the scheme is copied and the host tested before the unref.
  // GLib gives the scheme in lower case, so HTTPS passes the check below as well.
  const std::string scheme = g_uri_get_scheme(parsed) != nullptr ? g_uri_get_scheme(parsed) : "";
  const char* host = g_uri_get_host(parsed);
  const bool has_host = host != nullptr && *host != '\0';
  g_uri_unref(parsed);
  if (scheme != "http" && scheme != "https") return fail("only http and https addresses are opened");
  if (!has_host) return fail("`url` has no host");
  return {};
}

// Concerns the two commands that take a file path from the page; other commands pass untouched. A
// relative path is refused because its meaning would depend on the process's working directory.
Result<void> check_page_file_path(std::string_view cmd, const Json& args) {
  if (cmd != "export_config_command" && cmd != "import_config_command") return {};
  auto path = args.find("path");
  if (path == args.end() || !path->is_string()) return {};  // the router's own argument error
  if (!g_path_is_absolute(path->get_ref<const std::string&>().c_str())) return fail("`path` must be an absolute path");
  return {};
}

HostCommands host_commands(HostCommandParts parts) {
  auto ctx = std::make_shared<Context>();
  ctx->parts = std::move(parts);
  // The callback copies emit instead of holding ctx: the Context owns theme, so a reference back
  // to it would keep both alive for good.
  ctx->theme = std::make_unique<SystemTheme>([emit = ctx->parts.emit](std::string_view theme) {
    if (emit) emit("host:system-theme-changed", ipc::json_string(theme).text);
  });
  // Comes after theme is set, because the portal's signal handler uses it without a check. With no
  // emit there is nobody to tell, so nothing is watched and the bus is left until a command needs
  // it.
  if (ctx->parts.emit) watch_system_theme(ctx);
  HostCommands commands;
  commands.handles = [](std::string_view cmd) { return find(cmd) != nullptr; };
  // The answer is passed to the handler by reference, so that the handler can move it into a call
  // or dialog that finishes later. args is only lent for the call: a handler copies what it needs
  // afterwards.
  commands.run = [ctx](std::string_view cmd, const Json& args, ipc::AnswerFn answer) {
    const Command* c = find(cmd);
    if (c == nullptr) return answer(failed("Command " + std::string(cmd) + " not found"));
    c->run(ctx, args, answer);
  };
  return commands;
}

}  // namespace tessmar::windows
