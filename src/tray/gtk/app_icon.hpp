#pragma once
// The application's icon (app_icon::app_icon_png) as the default icon of its
// windows, and thereby the tray's image.

namespace tessmar::tray::gtk {

// Makes the icon the default icon of every window of the program (GTK must
// be initialised). False when the bytes cannot be read as an image.
bool set_default_window_icon();

}  // namespace tessmar::tray::gtk
