/*
 * Switches launch at login by writing or deleting one desktop entry, whose presence on disk is the
 * only state. The folder is settled at construction and may be a stored failure; file() passes
 * that on, so each operation reports it before touching the disk.
 */
#include "components/launch_at_login.hpp"

#include <system_error>

#include "components/desktop_entry.hpp"
#include "components/desktop_paths.hpp"
#include "infra/fs/os_error.hpp"

namespace tessmar::components {

AutostartEntry::AutostartEntry(Result<std::filesystem::path> autostart_dir, std::filesystem::path exe)
    : dir_(std::move(autostart_dir)), exe_(std::move(exe)) {}

std::unique_ptr<AutostartEntry> AutostartEntry::for_program(const infra::paths::Env& env) {
  auto exe = current_executable();
  return std::make_unique<AutostartEntry>(autostart_dir(env), exe ? *exe : std::filesystem::path("tessmar"));
}

Result<std::filesystem::path> AutostartEntry::file() const {
  if (!dir_) return fail(dir_.error());
  return *dir_ / kDesktopFileName;
}

Result<void> AutostartEntry::enable() {
  auto path = file();
  if (!path) return fail(path.error());
  return write_desktop_file(*path, autostart_entry(exe_));
}

Result<void> AutostartEntry::disable() {
  auto path = file();
  if (!path) return fail(path.error());
  std::error_code ec;
  // A missing file leaves `ec` clear, so disabling twice succeeds.
  std::filesystem::remove(*path, ec);
  if (ec) return fail(infra::fs::os_error_text(ec.value()));
  return {};
}

Result<bool> AutostartEntry::is_enabled() {
  auto path = file();
  if (!path) return fail(path.error());
  std::error_code ec;
  // A missing file or folder is a plain false here; `ec` is set only when the lookup itself fails,
  // for example on denied access.
  const bool there = std::filesystem::exists(*path, ec);
  if (ec) return fail(infra::fs::os_error_text(ec.value()));
  return there;
}

}  // namespace tessmar::components
