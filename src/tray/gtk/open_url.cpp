/*
 * Parses an address with GLib and hands it to the desktop opener only when it is http or https
 * with a host. A refused address and a failed opening give differently worded errors.
 */
#include "tray/gtk/open_url.hpp"

#include <gio/gio.h>

#include <string>

#include "components/opener.hpp"

namespace tessmar::tray::gtk {

bool is_web_url(std::string_view url) {
  // g_uri_parse() needs a null-terminated string, which a string_view does not promise.
  const std::string text(url);
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  // scheme and host point into uri, so the answer is settled before the unref below.
  const bool ok = scheme != nullptr &&
                  (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
                  host != nullptr && host[0] != '\0';
  g_uri_unref(uri);
  return ok;
}

Result<void> open_web_url(std::string_view url) {
  if (!is_web_url(url)) return fail("not a web address: " + std::string(url));
  if (auto opened = components::DesktopOpener().open(url); !opened)
    return fail("cannot open " + std::string(url) + ": " + opened.error());
  return {};
}

}  // namespace tessmar::tray::gtk
