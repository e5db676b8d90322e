#pragma once
// What the build chose for the program: its version and the updater's
// settings. The program's entry (main.cpp) fills it from the build settings
// (the project's version, TESSMAR_UPDATER_HOST, TESSMAR_UPDATER_PUBLIC_KEY,
// TESSMAR_DOWNLOAD_PAGE); everything that names the version or the download
// places reads it from here.

#include <string>

#include "infra/updater/build_settings.hpp"

namespace tessmar::app {

struct ProgramBuild {
  std::string version;                      // e.g. "1.0.1"
  infra::updater::BuildSettings updater;    // download host, release key, download page
};

}  // namespace tessmar::app
