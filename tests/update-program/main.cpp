// The real program as the update test builds it: the program's own code, its
// version named by this build (TESSMAR_TEST_PROGRAM_VERSION: the project's, or
// the next one for the file an update brings), and the updater's settings
// taken from the environment, which a test points at a loopback host and a
// key of its own. The shipped program never reads them there: its entry
// (src/app/main.cpp) takes them from the build.
#include <cstdlib>
#include <string>

#include "app/lib.hpp"

namespace {

std::string from_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  return tessmar::app::run(argc, argv,
                           {TESSMAR_TEST_PROGRAM_VERSION,
                            {from_env("TESSMAR_TEST_UPDATER_HOST"), from_env("TESSMAR_TEST_UPDATER_PUBLIC_KEY"),
                             from_env("TESSMAR_TEST_DOWNLOAD_PAGE")}});
}
