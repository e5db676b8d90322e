#include "infra/updater/build_settings.hpp"

#include "infra/updater/install.hpp"

#ifndef TESSMAR_UPDATER_HOST
#error "TESSMAR_UPDATER_HOST is set by the build"
#endif

namespace tessmar::infra::updater {

std::string_view download_host() { return TESSMAR_UPDATER_HOST; }

std::string manifest_url() {
  std::string url(download_host());
  while (url.ends_with('/')) url.pop_back();
  return url + "/tessmar-latest.json";
}

std::string_view public_key_text() { return TESSMAR_UPDATER_PUBLIC_KEY; }

std::string_view download_page() { return TESSMAR_DOWNLOAD_PAGE; }

Result<UpdaterOptions> build_options(std::string current_version) {
  auto key = parse_public_key(public_key_text());
  if (!key) return std::unexpected(key.error());
  auto program = running_program();
  if (!program) return std::unexpected(program.error());
  UpdaterOptions options;
  options.endpoint = manifest_url();
  options.public_key = *key;
  options.current_version = std::move(current_version);
  options.program = std::move(*program);
  return options;
}

}  // namespace tessmar::infra::updater
