#pragma once
// Loading the settings from the store file at start, saving them after
// changes, and backing up a store whose content cannot be used.
//
// The settings live under the key "config" of "store.json"; every other key
// of the store (the analytics flag "analyticsEnabled" among them) is kept as
// it is by every save.
//
// Settings the user had are never overwritten by defaults without a backup:
// when the store file cannot be read at all, or its unusable content could
// not be backed up, saves are held for the rest of the run (the file stays
// untouched) and an error line says why. Settings without an active profile
// are kept with one made active (`core::config::ensure_active_profile`), and a
// warning says so. Log target "tessmar_lib".

#include <filesystem>
#include <mutex>

#include "core/config/app_config.hpp"
#include "infra/paths/paths.hpp"
#include "infra/store/store.hpp"
#include "log/targets.hpp"
#include "result.hpp"

namespace tessmar::infra::config_store {

inline constexpr std::string_view kConfigKey = "config";
inline constexpr std::string_view kLogTarget = log::targets::kLib;

class ConfigStore {
 public:
  // `store_file` is the full path of "store.json", or the reason it could
  // not be determined.
  explicit ConfigStore(Result<std::filesystem::path> store_file, store::Registry& registry = store::process_registry());

  // "store.json" in the application data folder.
  static ConfigStore in_app_data(const paths::Env& env = paths::process_env(),
                                 store::Registry& registry = store::process_registry());

  // The stored settings, or the defaults when the store gives none that are
  // usable (see the class comment). Never fails and writes nothing to the
  // store file; the defaults reach it with the first save. Call it once, at
  // start, before the first save.
  core::config::AppConfig load_config();

  // Copies the store file byte for byte to the store path with ".bak"
  // appended (replacing an earlier backup atomically, mode 0600). Logs the
  // outcome at WARN; answers whether the copy was made.
  bool backup_store();

  // Writes the settings under "config" and saves the store. Never fails
  // towards the caller: while saves are held it does nothing, and a failing
  // save is logged once when saves start failing (and once when they work
  // again), not on every call.
  void save_config(const core::config::AppConfig& config);

  // True once load_config found a store it must not overwrite.
  bool saves_held() const;

  // The store's path (or why it is unknown) and the registry that holds it
  // open, for the other keys of the store.
  const Result<std::filesystem::path>& store_file() const { return store_file_; }
  store::Registry& registry() const { return registry_; }

 private:
  void hold_saves(std::string reason);

  Result<std::filesystem::path> store_file_;
  store::Registry& registry_;
  mutable std::mutex mutex_;
  bool held_ = false;
  bool last_save_failed_ = false;
};

}  // namespace tessmar::infra::config_store
