/*
 * Computes the program's folders from environment variables alone, without touching the disk. The
 * public functions pass their Env to a shared lookup that tries the XDG variable first and HOME
 * second, and drops empty or relative values before anything is joined to them. Where no folder
 * can be named, the error text names both variables, except that log_dir turns the failure into a
 * relative path. No state is kept between calls.
 */
#include "infra/paths/paths.hpp"

#include <algorithm>
#include <cstdlib>

namespace tessmar::infra::paths {

namespace {

// An absolute, non-empty value of the variable, else nothing.
std::optional<std::filesystem::path> absolute_var(const Env& env, std::string_view name) {
  auto v = env(name);
  if (!v || v->empty()) return std::nullopt;
  std::filesystem::path p(*v);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

// The base folder named by `xdg_var`, or HOME joined with `home_fallback`.
std::optional<std::filesystem::path> xdg_base_dir(const Env& env, std::string_view xdg_var,
                                                  std::string_view home_fallback) {
  // A rejected XDG value falls through to HOME just like an unset one, so "rel/state" never
  // reaches a result.
  if (auto base = absolute_var(env, xdg_var)) return *base;
  if (auto home = absolute_var(env, "HOME")) return *home / home_fallback;
  return std::nullopt;
}

std::string neither_set(std::string_view xdg_var) {
  return "neither " + std::string(xdg_var) + " nor HOME is set to an absolute path";
}

// The program's folder in the base folder named by `xdg_var`.
Result<std::filesystem::path> xdg_app_dir(const Env& env, std::string_view xdg_var, std::string_view home_fallback) {
  if (auto base = xdg_base_dir(env, xdg_var, home_fallback)) return *base / kAppId;
  return fail("could not determine the folder for " + std::string(kAppId) + ": " + neither_set(xdg_var));
}

}  // namespace

Env process_env() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv needs a terminated string, which a string_view does not promise, hence the copy.
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  };
}

Result<std::filesystem::path> data_home(const Env& env) {
  if (auto base = xdg_base_dir(env, "XDG_DATA_HOME", ".local/share")) return *base;
  return fail("could not determine the user's data folder: " + neither_set("XDG_DATA_HOME"));
}

std::vector<std::filesystem::path> data_dirs(const Env& env) {
  std::vector<std::filesystem::path> dirs;
  auto add = [&dirs](std::filesystem::path dir) {
    dir = dir.lexically_normal();
    // "/b/" has an empty last component and becomes "/b", so both spellings count as one folder;
    // "/" also lacks a file name but must stay whole.
    if (!dir.has_filename() && dir != dir.root_path()) dir = dir.parent_path();  // no trailing "/"
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
  };
  if (auto home = data_home(env)) add(*home);
  auto listed = env("XDG_DATA_DIRS");
  const std::string list = listed && !listed->empty() ? *listed : "/usr/local/share:/usr/share";
  std::size_t start = 0;
  while (start <= list.size()) {
    // Without a further ":" find gives npos, which min cuts to the list's length; start then
    // passes the end and the loop stops.
    const std::size_t end = std::min(list.find(':', start), list.size());
    std::filesystem::path dir(list.substr(start, end - start));
    if (dir.is_absolute()) add(std::move(dir));
    start = end + 1;
  }
  return dirs;
}

Result<std::filesystem::path> app_data_dir(const Env& env) { return xdg_app_dir(env, "XDG_DATA_HOME", ".local/share"); }

std::filesystem::path log_dir(const Env& env) {
  if (auto dir = app_data_dir(env)) return *dir / "logs";
  return std::filesystem::path(".") / "logs";
}

Result<std::filesystem::path> state_dir(const Env& env) { return xdg_app_dir(env, "XDG_STATE_HOME", ".local/state"); }

std::filesystem::path temp_dir(const Env& env) {
  auto v = env("TMPDIR");
  // Unlike the XDG variables, a relative value is taken as it stands.
  if (v && !v->empty()) return std::filesystem::path(*v);
  return "/tmp";
}

}  // namespace tessmar::infra::paths
