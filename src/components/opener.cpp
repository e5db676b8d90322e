#include "components/opener.hpp"

#include <gio/gio.h>

#include <string>

#include "components/glib_handles.hpp"
#include "infra/system/own_environment.hpp"

namespace tessmar::components {

Result<void> DesktopOpener::open(std::string_view uri) {
  const std::string text(uri);
  // The application started for the address gets the user's environment,
  // not the knobs the program set for its own helpers.
  GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
  for (const auto& name : infra::system::own_helper_variables())
    g_app_launch_context_unsetenv(context.get(), name.c_str());
  GErrorHolder error;
  if (g_app_info_launch_default_for_uri(text.c_str(), context.get(), error.out())) return {};
  return fail(error.message("cannot open the address"));
}

}  // namespace tessmar::components
