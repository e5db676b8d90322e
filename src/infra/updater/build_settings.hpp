#pragma once
// The updater's settings of this build, chosen when the program is configured
// (CMake cache settings TESSMAR_UPDATER_HOST, TESSMAR_UPDATER_PUBLIC_KEY and
// TESSMAR_DOWNLOAD_PAGE).

#include <string>
#include <string_view>

#include "infra/updater/updater.hpp"
#include "result.hpp"

namespace tessmar::infra::updater {

// The download host, e.g. "https://download.tessmar.app".
std::string_view download_host();
// The manifest's address: the download host and "/tessmar-latest.json".
std::string manifest_url();
// The Base64 public key releases are signed with.
std::string_view public_key_text();
// The product web site's download section, for installing by hand.
std::string_view download_page();

// The options of the running program: this build's settings, `current_version`
// and the running program file. An unusable key is an error.
Result<UpdaterOptions> build_options(std::string current_version);

}  // namespace tessmar::infra::updater
