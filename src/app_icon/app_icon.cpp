/*
 * Carries the icon's PNG bytes in the program and puts them into the user's icon theme. Each path
 * is built from the one before, from data home to icons folder to file, and an error on the way is
 * passed up. Installing and looking up share that path, so they agree on where the icon is.
 */
#include "app_icon/app_icon.hpp"

#include <fmt/format.h>

#include <string>
#include <system_error>

#include "infra/fs/atomic_write.hpp"
#include "infra/fs/os_error.hpp"
#include "infra/fs/read_file.hpp"

namespace tessmar::app_icon {
namespace {
// Generated at configure time from data/icons/com.tessmar.app.png.
constexpr std::uint8_t kIconPng[] = {
#include "app_icon_data.inc"
};

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
}  // namespace

std::span<const std::uint8_t> app_icon_png() { return kIconPng; }

Result<std::filesystem::path> user_icons_dir(const infra::paths::Env& env) {
  auto home = infra::paths::data_home(env);
  if (!home) return fail(home.error());
  return *home / "icons";
}

Result<std::filesystem::path> installed_icon_file(const infra::paths::Env& env) {
  auto icons = user_icons_dir(env);
  if (!icons) return fail(icons.error());
  // With a size of 64, `{0}x{0}` uses the one argument twice and gives `64x64`.
  return *icons / "hicolor" / fmt::format("{0}x{0}", kIconSize) / "apps" / fmt::format("{}.png", kIconName);
}

Result<void> install_app_icon(const infra::paths::Env& env) {
  auto file = installed_icon_file(env);
  if (!file) return fail(file.error());
  const std::string_view bytes = as_text(app_icon_png());
  // Asking for one byte more than the icon has keeps a longer file with the same beginning from
  // passing as equal. A failed read, as for a missing file, goes on to the write.
  if (auto current = infra::fs::read_file(*file, bytes.size() + 1); current && *current == bytes) return {};
  std::error_code ec;
  std::filesystem::create_directories(file->parent_path(), ec);
  if (ec) return fail("cannot create " + file->parent_path().string() + ": " + infra::fs::os_error_text(ec.value()));
  if (auto written = infra::fs::write_file_atomic(*file, bytes, 0644); !written)
    return fail("cannot write " + file->string() + ": " + written.error());
  return {};
}

std::optional<std::filesystem::path> installed_icon_theme(const infra::paths::Env& env) {
  auto file = installed_icon_file(env);
  if (!file) return std::nullopt;
  std::error_code ec;
  // With `ec` given, a file that cannot be examined counts as not installed instead of throwing.
  if (!std::filesystem::is_regular_file(*file, ec)) return std::nullopt;
  return user_icons_dir(env).value_or(std::filesystem::path());
}

}  // namespace tessmar::app_icon
