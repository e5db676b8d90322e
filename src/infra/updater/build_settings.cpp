/*
 * Turns a build's settings into the updater's options; the key is parsed before the program file
 * is looked up, and the first failure is handed back unchanged.
 */
#include "infra/updater/build_settings.hpp"

#include "infra/updater/install.hpp"

namespace tessmar::infra::updater {

// Trailing slashes are dropped first, so "host//" and "host" both give "host/tessmar-latest.json".
std::string manifest_url(std::string_view host) {
  std::string url(host);
  while (url.ends_with('/')) url.pop_back();
  return url + "/tessmar-latest.json";
}

Result<UpdaterOptions> build_options(const BuildSettings& settings, std::string current_version) {
  auto key = parse_public_key(settings.public_key);
  if (!key) return std::unexpected(key.error());
  auto program = running_program();
  if (!program) return std::unexpected(program.error());
  UpdaterOptions options;
  options.endpoint = manifest_url(settings.host);
  options.public_key = *key;
  options.current_version = std::move(current_version);
  options.program = std::move(*program);
  return options;
}

}  // namespace tessmar::infra::updater
