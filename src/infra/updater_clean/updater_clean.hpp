#pragma once
// Removal of the leftovers of earlier update runs from the system temporary
// folder: entries whose name starts with "tessmar", contains "updater" and
// does not hold today's local date ("%Y%m%d"), whatever their age. Folders go
// with all their contents; links are removed themselves, never followed; only
// entries that we own are touched.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessmar::infra::updater_clean {

// Whether an entry name (display text) is a leftover on the day `today` ("%Y%m%d").
bool is_leftover(std::string_view name, std::string_view today);

// One pass over `temp_dir`, with `now` giving today's local date.
void clean_updater_files(const std::filesystem::path& temp_dir,
                         std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// One pass over the system temporary folder.
void clean_updater_files();

}  // namespace tessmar::infra::updater_clean
