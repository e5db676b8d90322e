#pragma once
// Bringing one of the program's windows to the front with the focus, as the
// answer to the user's own request (a tray pick, a shortcut, the launch, a
// click in the settings window), so that a window manager's focus-stealing
// prevention lets it in, the EWMH way:
// - the window carries the request's time as its user time
//   (`_NET_WM_USER_TIME`) when it is mapped and in GTK's activation request;
// - a window left on another workspace comes to the one the user is on;
// - once the manager shows it, a window that does not hold the focus is
//   asked for as a pager asks (`_NET_ACTIVE_WINDOW` with source indication 2,
//   "a direct user action"), which managers honour where they hold an
//   application's own request back.
// The request's time is the X server's time as the window is shown: the
// requests come from the menu the desktop panel draws (over dbusmenu, where
// the GTK menu drops the click's time), from a key grab, or from the page,
// and the window is shown within moments of them. Outside X11 only GTK's
// present is done. Main thread.

struct _GtkWindow;

namespace tessmar::windows {

// Shows, unminimises and raises the window and gives it the focus.
void bring_forward(_GtkWindow* window);

}  // namespace tessmar::windows
