/*
 * Keeps one in-memory JSON object per file and writes it out whole on each save. The registry maps
 * a normalized path to a shared store, reading the file only when no store is registered for it.
 * Registry and stores each have their own mutex, so work on one open store does not block another.
 */
#include "infra/store/store.hpp"

#include <cerrno>
#include <system_error>

#include "infra/fs/atomic_write.hpp"
#include "infra/fs/os_error.hpp"
#include "infra/fs/read_file.hpp"

namespace tessmar::infra::store {

namespace {

// Normalizing is purely textual: "d/./store.json" and "d/store.json" share a key, but symbolic
// links are not resolved.
std::string registry_key(const std::filesystem::path& file) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(file, ec);
  return (ec ? file : abs).lexically_normal().string();
}

}  // namespace

Store::Store(std::filesystem::path file, Json data) : path_(std::move(file)), data_(std::move(data)) {}

std::optional<Json> Store::get(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = data_.find(key);
  if (it == data_.end()) return std::nullopt;
  return *it;
}

void Store::set(std::string_view key, Json value) {
  std::lock_guard lock(mutex_);
  data_[std::string(key)] = std::move(value);
}

Result<void> Store::save() const {
  // Held through the file write, so saves of one store follow each other and a set waits until the
  // write is done.
  std::lock_guard lock(mutex_);
  // Text that is not UTF-8 cannot be written as JSON; it is replaced rather
  // than failing every later save.
  const std::string text = data_.dump(2, ' ', false, Json::error_handler_t::replace);
  auto dir = path_.parent_path();
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail(fs::os_error_text(ec.value()));
  }
  return fs::write_file_atomic(path_, text, kStoreFileMode);
}

std::expected<std::shared_ptr<Store>, OpenError> Registry::open(const std::filesystem::path& file) {
  // Held while reading and parsing, so two threads opening the same file cannot build two stores.
  std::lock_guard lock(mutex_);
  const auto key = registry_key(file);
  if (auto it = stores_.find(key); it != stores_.end()) return it->second;

  auto bytes = fs::read_file(file);
  Json data = Json::object();
  if (!bytes) {
    // Only a missing file counts as empty; treating other errors so would let a later save
    // overwrite existing data.
    if (bytes.error().os_error != ENOENT)
      return std::unexpected(OpenError{OpenErrorKind::Unreadable, bytes.error().text});
  } else if (!bytes->empty()) {
    auto parsed = core::json::parse(*bytes);
    if (!parsed) return std::unexpected(OpenError{OpenErrorKind::Invalid, parsed.error()});
    if (!parsed->is_object())
      return std::unexpected(
          OpenError{OpenErrorKind::Invalid, "invalid type: " + core::json::describe(*parsed) + ", expected a map"});
    data = std::move(*parsed);
  }
  auto store = std::make_shared<Store>(file, std::move(data));
  stores_[key] = store;
  return store;
}

std::shared_ptr<Store> Registry::replace_with_empty(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  auto store = std::make_shared<Store>(file);
  // Owners of the earlier store keep that object, and their changes do not reach this one.
  stores_[registry_key(file)] = store;
  return store;
}

Registry& process_registry() {
  static Registry registry;
  return registry;
}

}  // namespace tessmar::infra::store
