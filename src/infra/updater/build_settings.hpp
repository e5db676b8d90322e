#pragma once
// The updater's settings a build chooses (the CMake cache settings
// TESSMAR_UPDATER_HOST, TESSMAR_UPDATER_PUBLIC_KEY and TESSMAR_DOWNLOAD_PAGE,
// which the program's entry hands in), and the options they make.

#include <string>
#include <string_view>

#include "infra/updater/updater.hpp"
#include "result.hpp"

namespace tessmar::infra::updater {

struct BuildSettings {
  std::string host;           // the download host, e.g. "https://download.tessmar.app"
  std::string public_key;     // the Base64 public key releases are signed with
  std::string download_page;  // the product web site's download section, for installing by hand
};

// The manifest's address: the download host and "/tessmar-latest.json".
std::string manifest_url(std::string_view host);

// The options of the running program: these settings, `current_version`
// and the running program file. An unusable key is an error.
Result<UpdaterOptions> build_options(const BuildSettings& settings, std::string current_version);

}  // namespace tessmar::infra::updater
