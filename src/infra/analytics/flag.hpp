#pragma once
// The user's analytics opt-out: the key "analyticsEnabled" of the settings
// store, beside "config". A JSON bool gives its value; a missing key, any
// other value or a store that cannot be opened count as on.

#include <filesystem>
#include <string_view>

#include "infra/store/store.hpp"
#include "result.hpp"

namespace tessmar::infra::analytics {

inline constexpr std::string_view kEnabledKey = "analyticsEnabled";

// `store_file` is the store's path, or why it is unknown. Never fails.
bool analytics_enabled(const Result<std::filesystem::path>& store_file, store::Registry& registry);

// Sets the key in the shared open store and saves the whole store. The error
// is the store's own text (opening or saving); after a failed save the new
// value stays set in the open store.
Result<void> set_analytics_enabled(const Result<std::filesystem::path>& store_file, store::Registry& registry,
                                   bool enabled);

}  // namespace tessmar::infra::analytics
