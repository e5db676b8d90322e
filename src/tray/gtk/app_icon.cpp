/*
 * Decodes the application's PNG bytes with a GdkPixbufLoader and hands the image to GTK as the
 * default window icon.
 */
#include "tray/gtk/app_icon.hpp"

#include <gtk/gtk.h>

#include "app_icon/app_icon.hpp"

namespace tessmar::tray::gtk {

bool set_default_window_icon() {
  const auto png = app_icon::app_icon_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return false;
  const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) != FALSE;
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr) != FALSE;
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf != nullptr) gtk_window_set_default_icon(pixbuf);
  // The loader owns the pixbuf, so it is released only after GTK has taken its own reference.
  g_object_unref(loader);
  return pixbuf != nullptr;
}

}  // namespace tessmar::tray::gtk
