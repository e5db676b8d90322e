#include "components/opener.hpp"

#include <gio/gio.h>

#include <string>

#include "components/glib_handles.hpp"

namespace tessmar::components {

Result<void> DesktopOpener::open(std::string_view uri) {
  const std::string text(uri);
  GErrorHolder error;
  if (g_app_info_launch_default_for_uri(text.c_str(), nullptr, error.out())) return {};
  return fail(error.message("cannot open the address"));
}

}  // namespace tessmar::components
