#include "windows/bring_forward.hpp"

// X.h defines Above and Below as macros, which clash with the platform's
// WindowOrderingMode: in a unity build the header that names them comes
// first, and the macros go again at the end of this file.
#include "platform/native_window.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::windows {
namespace {

// The user time a window is still to be asked for with once the manager maps
// it (a guint32 of its own), and the mark that its handlers are connected.
constexpr const char* kPendingTimeKey = "tessmar-bring-forward-time";
constexpr const char* kWatchedKey = "tessmar-bring-forward-watched";

// Source indication of `_NET_ACTIVE_WINDOW`: a pager, or another client
// acting on the user's direct request.
constexpr long kSourcePager = 2;

// Whether the manager shows the window now: mapped by it, not minimised and
// not unmapped for another workspace (GDK takes that for minimised).
bool shown_by_manager(GdkWindow* window) {
  return (gdk_window_get_state(window) & (GDK_WINDOW_STATE_WITHDRAWN | GDK_WINDOW_STATE_ICONIFIED)) == 0;
}

// Asks the window manager to activate the window as a pager does, unless the
// window holds the focus already.
void ask_as_pager(GtkWindow* window, guint32 time) {
  if (gtk_window_is_active(window) != FALSE) return;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk == nullptr) return;
  GdkDisplay* display = gdk_window_get_display(gdk);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.send_event = True;
  event.xclient.window = GDK_WINDOW_XID(gdk);
  event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = kSourcePager;
  event.xclient.data.l[1] = static_cast<long>(time);
  event.xclient.data.l[2] = 0;  // the requestor's own active window: none
  const Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(gdk)));
  XSendEvent(GDK_DISPLAY_XDISPLAY(display), root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  gdk_display_flush(display);
  const char* role = gtk_window_get_role(window);
  log::debug(log::targets::kLib, "asked the window manager to activate window \"{}\" (user time {})",
             role != nullptr ? role : "", time);
}

gboolean on_map(GtkWidget* widget, GdkEvent*, gpointer) {
  auto* time = static_cast<guint32*>(g_object_steal_data(G_OBJECT(widget), kPendingTimeKey));
  if (time == nullptr) return FALSE;
  ask_as_pager(GTK_WINDOW(widget), *time);
  g_free(time);
  return FALSE;
}

// A window the program hides is no longer to be asked for.
void on_hide(GtkWidget* widget, gpointer) { g_object_set_data(G_OBJECT(widget), kPendingTimeKey, nullptr); }

void ask_once_mapped(GtkWindow* window, guint32 time) {
  GObject* object = G_OBJECT(window);
  if (g_object_get_data(object, kWatchedKey) == nullptr) {
    g_object_set_data(object, kWatchedKey, GINT_TO_POINTER(1));
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
    g_signal_connect(window, "hide", G_CALLBACK(on_hide), nullptr);
  }
  g_object_set_data_full(object, kPendingTimeKey, g_memdup2(&time, sizeof time), g_free);
}

}  // namespace

void bring_forward(GtkWindow* window) {
  GtkWidget* widget = GTK_WIDGET(window);
  gtk_widget_realize(widget);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (gdk == nullptr || !GDK_IS_X11_WINDOW(gdk)) {
    gtk_widget_show_all(widget);
    gtk_window_deiconify(window);
    gtk_window_present(window);
    return;
  }
  const bool was_visible = gtk_widget_get_visible(widget) != FALSE;
  const bool shown = was_visible && shown_by_manager(gdk);
  const guint32 time = gdk_x11_get_server_time(gdk);
  gdk_x11_window_set_user_time(gdk, time);
  if (was_visible) gdk_x11_window_move_to_current_desktop(gdk);
  gtk_widget_show_all(widget);
  gtk_window_deiconify(window);
  gtk_window_present_with_time(window, time);
  if (shown) {
    ask_as_pager(window, time);
  } else {
    ask_once_mapped(window, time);
  }
}

}  // namespace tessmar::windows

#undef Above
#undef Below
