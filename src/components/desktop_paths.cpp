/*
 * Turns an environment lookup into per-user folder paths; the lookup is passed in, so a caller can
 * supply its own variables. One helper filters each variable, and the two folders with a fallback
 * try their own variable first, then HOME. The runtime folder has no fallback and fails instead.
 */
#include "components/desktop_paths.hpp"

#include <optional>
#include <string>

namespace tessmar::components {
namespace {

std::optional<std::filesystem::path> absolute_var(const infra::paths::Env& env, std::string_view name) {
  auto v = env(name);
  if (!v || v->empty()) return std::nullopt;
  std::filesystem::path p(*v);
  // A relative value counts as unset: XDG_DATA_HOME=data with HOME=/home/a gives
  // /home/a/.local/share/applications.
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

Result<std::filesystem::path> xdg_dir(const infra::paths::Env& env, std::string_view var, std::string_view fallback,
                                      std::string_view leaf) {
  if (auto base = absolute_var(env, var)) return *base / leaf;
  if (auto home = absolute_var(env, "HOME")) return *home / fallback / leaf;
  return fail("neither " + std::string(var) + " nor HOME is set to an absolute path");
}

}  // namespace

Result<std::filesystem::path> applications_dir(const infra::paths::Env& env) {
  return xdg_dir(env, "XDG_DATA_HOME", ".local/share", "applications");
}

Result<std::filesystem::path> autostart_dir(const infra::paths::Env& env) {
  return xdg_dir(env, "XDG_CONFIG_HOME", ".config", "autostart");
}

Result<std::filesystem::path> runtime_dir(const infra::paths::Env& env) {
  if (auto dir = absolute_var(env, "XDG_RUNTIME_DIR")) return *dir;
  return fail("XDG_RUNTIME_DIR is not set");
}

}  // namespace tessmar::components
