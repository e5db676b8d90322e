#include "windows/webhost/engine_environment.hpp"

#include "infra/system/own_environment.hpp"

namespace tessmar::windows::webhost {

void set_engine_environment() {
  infra::system::set_for_own_helpers("JSC_useJIT", "0");
  infra::system::set_for_own_helpers("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1");
}

}  // namespace tessmar::windows::webhost
