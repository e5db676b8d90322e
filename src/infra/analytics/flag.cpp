/*
 * Reads and writes the opt-out flag through the shared store registry; reading turns each failure
 * into "on", while writing passes it to the caller.
 */
#include "infra/analytics/flag.hpp"

namespace tessmar::infra::analytics {

bool analytics_enabled(const Result<std::filesystem::path>& store_file, store::Registry& registry) {
  if (!store_file) return true;
  auto opened = registry.open(*store_file);
  if (!opened) return true;
  auto value = (*opened)->get(kEnabledKey);
  // Only a stored boolean can switch analytics off; the string "false" or the number 0 leaves it
  // on.
  return !(value && value->is_boolean()) || value->get<bool>();
}

Result<void> set_analytics_enabled(const Result<std::filesystem::path>& store_file, store::Registry& registry,
                                   bool enabled) {
  if (!store_file) return fail(store_file.error());
  auto opened = registry.open(*store_file);
  if (!opened) return fail(opened.error().text);
  (*opened)->set(kEnabledKey, enabled);
  return (*opened)->save();
}

}  // namespace tessmar::infra::analytics
