/*
 * Gathers the program's folders as display text and turns them into ordered JSON. Only the data
 * folder can be absent, because the log and temporary folders have fallbacks.
 */
#include "infra/system/path_info.hpp"

#include "infra/fs/quoted_path.hpp"

namespace tessmar::infra::system {

PathInfo get_path_info(const paths::Env& env) {
  PathInfo info;
  if (auto dir = paths::app_data_dir(env)) info.app_data_dir = fs::display_text(*dir);
  info.log_dir = fs::display_text(paths::log_dir(env));
  info.temp_dir = fs::display_text(paths::temp_dir(env) / "tessmar");
  info.os = std::string(kOsName);
  return info;
}

core::json::OrderedJson to_json(const PathInfo& info) {
  core::json::OrderedJson j = core::json::OrderedJson::object();
  // An explicit null keeps the key in the answer when no folder was found.
  j["appDataDir"] = info.app_data_dir ? core::json::OrderedJson(*info.app_data_dir) : core::json::OrderedJson(nullptr);
  j["logDir"] = info.log_dir;
  j["tempDir"] = info.temp_dir;
  j["os"] = info.os;
  return j;
}

}  // namespace tessmar::infra::system
