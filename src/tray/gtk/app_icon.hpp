#pragma once
// The application's icon (data/icons/com.tessmar.app.png, built into the
// program): the default icon of its windows, and thereby the tray's image.

#include <cstdint>
#include <span>

namespace tessmar::tray::gtk {

// The PNG file's bytes.
std::span<const std::uint8_t> app_icon_png();

// Makes the icon the default icon of every window of the program (GTK must
// be initialised). False when the bytes cannot be read as an image.
bool set_default_window_icon();

}  // namespace tessmar::tray::gtk
