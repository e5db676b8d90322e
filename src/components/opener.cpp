#include "components/opener.hpp"

#include <gio/gio.h>

#include <string>

namespace tessmar::components {

Result<void> DesktopOpener::open(std::string_view uri) {
  const std::string text(uri);
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) return {};
  std::string message = error != nullptr ? error->message : "cannot open " + text;
  if (error != nullptr) g_error_free(error);
  return fail(message);
}

}  // namespace tessmar::components
