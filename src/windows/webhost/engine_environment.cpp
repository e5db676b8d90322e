/*
 * Writes the web engine's settings into the environment as name and value text, one helper call
 * for each, taking the tunable values from the header's constants.
 */
#include "windows/webhost/engine_environment.hpp"

#include <string>

#include "infra/system/own_environment.hpp"

namespace tessmar::windows::webhost {

void set_engine_environment() {
  infra::system::set_for_own_helpers("JSC_useJIT", "0");
  // Environment values are text: 512 * 1024 is passed as "524288".
  infra::system::set_for_own_helpers("JSC_largeHeapSize", std::to_string(kScriptHeapBytesBeforeCollection));
  infra::system::set_for_own_helpers("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1");
  infra::system::set_for_own_helpers("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  infra::system::set_for_own_helpers("WEBKIT_WEB_RENDER_DEVICE_FILE", std::string(kNoRenderDevice));
}

}  // namespace tessmar::windows::webhost
