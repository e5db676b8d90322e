// The tessmar program entry: the build's version and updater settings.
#include "app/lib.hpp"

#if !defined(TESSMAR_VERSION) || !defined(TESSMAR_UPDATER_HOST) || !defined(TESSMAR_UPDATER_PUBLIC_KEY) || \
    !defined(TESSMAR_DOWNLOAD_PAGE)
#error "the build names the version and the updater's settings"
#endif

int main(int argc, char** argv) {
  return tessmar::app::run(argc, argv,
                           {TESSMAR_VERSION,
                            {TESSMAR_UPDATER_HOST, TESSMAR_UPDATER_PUBLIC_KEY, TESSMAR_DOWNLOAD_PAGE}});
}
