// The tessmar program entry.
#include <cstdio>

#include "log/log.hpp"

int main(int, char**) {
  tessmar::log::info("tessmar_lib", "tessmar {} starting", TESSMAR_VERSION);
  std::printf("tessmar %s: the settings model is built; the engine and the desktop layer are not wired yet.\n",
              TESSMAR_VERSION);
  return 0;
}
