#pragma once
// Application icons kept on disk between runs: one PNG file per key in the
// folder "icon_cache" of a base folder (the application data folder). No
// index, no expiry, no size limit; a later store of a key overwrites it.
//
// A key's file name is the 64-bit SipHash-1-3 (both key words zero) of the
// key's UTF-8 bytes with only ASCII A-Z lowered, followed by one byte 0xFF,
// as 16 lowercase hexadecimal digits, and ".png". Keys that differ only in
// ASCII case share a file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "log/targets.hpp"

namespace tessmar::infra::icon_cache {

inline constexpr std::string_view kFolderName = "icon_cache";
inline constexpr std::string_view kLogTarget = log::targets::kIconCache;

// "ef09e0f4895a251d.png" for "abc" and "ABC".
std::string file_name_for(std::string_view key);

// The key's file inside the cache folder; touches nothing on disk.
std::filesystem::path path_for(const std::filesystem::path& base, std::string_view key);

// The file's whole content, unchecked; nothing when it cannot be read for any
// reason. Logs nothing.
std::optional<std::vector<std::uint8_t>> load_at(const std::filesystem::path& base, std::string_view key);

// Creates the cache folder when missing (silently gives up when it cannot)
// and writes the bytes as the key's file. A failed write is logged at DEBUG.
// The bytes go to a file of their own beside the target first and are
// renamed over it, so a reader never sees a half-written icon and two stores
// of one key at once each leave a whole file (the later one wins).
void store_at(const std::filesystem::path& base, std::string_view key, std::span<const std::uint8_t> png);

}  // namespace tessmar::infra::icon_cache
