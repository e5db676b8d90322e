#include "tray/gtk/app_icon.hpp"

#include <gtk/gtk.h>

namespace tessmar::tray::gtk {
namespace {
// Generated at configure time from data/icons/com.tessmar.app.png.
constexpr std::uint8_t kIconPng[] = {
#include "app_icon_data.inc"
};
}  // namespace

std::span<const std::uint8_t> app_icon_png() { return kIconPng; }

bool set_default_window_icon() {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return false;
  const bool written = gdk_pixbuf_loader_write(loader, kIconPng, sizeof kIconPng, nullptr) != FALSE;
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr) != FALSE;
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf != nullptr) gtk_window_set_default_icon(pixbuf);
  g_object_unref(loader);
  return pixbuf != nullptr;
}

}  // namespace tessmar::tray::gtk
