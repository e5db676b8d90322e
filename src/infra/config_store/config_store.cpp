/*
 * Turns the store file into settings at start and writes them back after changes. When stored
 * content cannot be used, loading gives defaults and either a backup copy succeeds or held_ is
 * set; from then on save_config returns at once. Loading therefore has to come before the first
 * save. mutex_ guards held_ and last_save_failed_ and stays locked through a whole save, so saves
 * run one after another.
 */
#include "infra/config_store/config_store.hpp"

#include "core/json/json.hpp"
#include "infra/fs/atomic_write.hpp"
#include "infra/fs/read_file.hpp"
#include "log/log.hpp"

namespace tessmar::infra::config_store {

using core::config::AppConfig;

namespace {

constexpr std::string_view kHeld = "settings changes will not be saved until the next start";

}  // namespace

ConfigStore::ConfigStore(Result<std::filesystem::path> store_file, store::Registry& registry)
    : store_file_(std::move(store_file)), registry_(registry) {}

ConfigStore ConfigStore::in_app_data(const paths::Env& env, store::Registry& registry) {
  auto dir = paths::app_data_dir(env);
  if (!dir) return ConfigStore(fail(std::move(dir.error())), registry);
  return ConfigStore(*dir / store::kStoreFileName, registry);
}

bool ConfigStore::saves_held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

// Takes mutex_ itself, and that mutex is not recursive, so save_config must not call this while it
// holds the lock. The inner block releases the lock before the line is logged.
void ConfigStore::hold_saves(std::string reason) {
  {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  log::error(kLogTarget, "{} — {}", reason, kHeld);
}

AppConfig ConfigStore::load_config() {
  if (!store_file_) {
    hold_saves("cannot locate store.json: " + store_file_.error());
    return AppConfig::defaults();
  }
  const auto& path = *store_file_;

  auto opened = registry_.open(path);
  if (!opened) {
    const auto& e = opened.error();
    // No backup is tried here, because the copy would have to read the same unreadable file.
    if (e.kind == store::OpenErrorKind::Unreadable) {
      hold_saves("cannot read " + path.string() + ": " + e.text + "; leaving it untouched");
      return AppConfig::defaults();
    }
    log::warn(kLogTarget, "store.json parse failed: {} — falling back to defaults", e.text);
    if (backup_store()) {
      // Only the registry's copy becomes empty; the file keeps its content until the first save,
      // after which its old bytes are found only in the backup.
      registry_.replace_with_empty(path);
    } else {
      hold_saves("store.json could not be backed up; leaving it untouched");
    }
    return AppConfig::defaults();
  }

  auto value = (*opened)->get(kConfigKey);
  // A store without settings has none to lose, so defaults come without a warning or a backup.
  if (!value) return AppConfig::defaults();

  auto cfg = core::json::read<AppConfig>(*value);
  if (!cfg) {
    log::warn(kLogTarget, "config parse failed: {} — falling back to defaults", cfg.error());
    // The store itself opened, so it stays in the registry and its other keys survive the next
    // save.
    if (!backup_store()) hold_saves("store.json could not be backed up; leaving it untouched");
    return AppConfig::defaults();
  }
  // There is no conversion between versions: a file with v2 where v1 is expected gives defaults,
  // and so would an older one.
  if (cfg->version != core::config::kSchemaVersion) {
    log::warn(kLogTarget, "config schema version mismatch: file v{}, expected v{} — falling back to defaults",
              cfg->version, core::config::kSchemaVersion);
    if (!backup_store()) hold_saves("store.json could not be backed up; leaving it untouched");
    return AppConfig::defaults();
  }
  // Without an active profile nothing would be dimmed: the rest is kept.
  for (std::string_view change : core::config::ensure_active_profile(*cfg))
    log::warn(kLogTarget, "config repaired: {}", change);
  return std::move(*cfg);
}

bool ConfigStore::backup_store() {
  if (!store_file_) return false;
  std::filesystem::path backup = *store_file_;
  // Appends to the file name without a separator, giving "store.json.bak" beside the store.
  backup += ".bak";
  auto bytes = fs::read_file(*store_file_);
  if (!bytes) {
    log::warn(kLogTarget, "failed to back up store.json before default fallback: {}", bytes.error().text);
    return false;
  }
  if (auto w = fs::write_file_atomic(backup, *bytes, store::kStoreFileMode); !w) {
    log::warn(kLogTarget, "failed to back up store.json before default fallback: {}", w.error());
    return false;
  }
  log::warn(kLogTarget, "store.json backed up to {}", backup.string());
  return true;
}

void ConfigStore::save_config(const AppConfig& config) {
  std::lock_guard lock(mutex_);
  if (held_ || !store_file_) return;

  Result<void> saved;
  auto opened = registry_.open(*store_file_);
  if (!opened) {
    // Never loaded (or the file changed under us): whatever is there is not
    // ours to overwrite.
    saved = fail(opened.error().text);
  } else {
    (*opened)->set(kConfigKey, core::json::to_tree(config));
    saved = (*opened)->save();
  }

  if (!saved) {
    // Only a change of outcome is logged: three failing saves in a row give one warning, and the
    // next good one gives one info line.
    if (!last_save_failed_) log::warn(kLogTarget, "failed to save store.json: {}", saved.error());
    last_save_failed_ = true;
  } else {
    if (last_save_failed_) log::info(kLogTarget, "store.json saved again");
    last_save_failed_ = false;
  }
}

}  // namespace tessmar::infra::config_store
