#pragma once
// The key-value store file: one JSON object whose members are the keys.
//
// Every opening of the same file through one Registry yields the same
// in-memory Store (shared), so keys written by different owners (the settings
// under "config", the analytics flag under "analyticsEnabled") are saved
// together and none of them is lost by another's save. All operations are
// safe from any thread.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "result.hpp"

namespace tessmar::infra::store {

using core::json::Json;

// The file name of the program's store inside the application data folder.
inline constexpr std::string_view kStoreFileName = "store.json";

// The store file holds the MCP token: only its owner may read it.
inline constexpr mode_t kStoreFileMode = 0600;

class Store {
 public:
  // An empty store that will be written to `file`.
  explicit Store(std::filesystem::path file, Json data = Json::object());

  const std::filesystem::path& path() const { return path_; }

  // A copy of the key's value, or nothing.
  std::optional<Json> get(std::string_view key) const;
  // Sets the key in memory; save() writes it.
  void set(std::string_view key, Json value);
  // Writes the whole store, pretty-printed with two-space indentation, to its
  // file (atomically, mode 0600), creating the folder when missing. The error
  // is the system's text.
  Result<void> save() const;

 private:
  std::filesystem::path path_;
  mutable std::mutex mutex_;
  Json data_;
};

enum class OpenErrorKind {
  Unreadable,  // the file exists but cannot be read (permissions, a folder, an I/O error)
  Invalid,     // the file was read but is not JSON, or not a JSON object
};

struct OpenError {
  OpenErrorKind kind;
  std::string text;  // the system's, the parser's, or "invalid type: sequence, expected a map"
};

class Registry {
 public:
  // The store of `file`: the one already open, else the file read now. A
  // missing or empty file gives an empty store (and creates nothing). The
  // file is parsed with the nesting cap of json::parse. A failed opening is
  // not remembered: the next call reads the file again.
  std::expected<std::shared_ptr<Store>, OpenError> open(const std::filesystem::path& file);

  // Registers a fresh empty store for `file` in place of whatever was open
  // (used after an unusable file was backed up); the file itself is rewritten
  // only by the next save.
  std::shared_ptr<Store> replace_with_empty(const std::filesystem::path& file);

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Store>> stores_;
};

// The registry of this process.
Registry& process_registry();

}  // namespace tessmar::infra::store
