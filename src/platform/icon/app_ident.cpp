/*
 * Compares an application name with the last component of a path, ignoring case.
 */
#include "platform/icon/app_ident.hpp"

#include "platform/icon/lower_case.hpp"

namespace tessmar::platform::icon {

bool app_ident_matches(std::string_view name, const std::optional<std::string>& path) {
  if (!path || path->empty()) return false;
  std::string_view component = *path;
  // A path that ends in a slash leaves an empty component, which matches only an empty name.
  if (const auto slash = component.rfind('/'); slash != std::string_view::npos) component.remove_prefix(slash + 1);
  if (component.ends_with(".app")) component.remove_suffix(4);
  return to_lower(component) == to_lower(name);
}

}  // namespace tessmar::platform::icon
