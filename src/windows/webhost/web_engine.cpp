/*
 * Loads the engine's library at run time and fills one shared table of function pointers, which
 * load_web_engine and web_engine both reach through the same accessor.
 */
#include "windows/webhost/web_engine.hpp"

#include <string>

#include "infra/system/shared_library.hpp"

namespace tessmar::windows::webhost {
namespace {

// Built on the first call, so it depends on no start-up order between source files.
infra::system::LibraryTable<WebEngine>& web_engine_table() {
  static infra::system::LibraryTable<WebEngine> table;
  return table;
}

// Its own libraries (JavaScriptCore, libsoup) answer through its handle.
Result<void> fill_web_engine(WebEngine& e) {
  auto library = infra::system::load_library(kWebEngineLibrary);
  if (!library) return fail("cannot load the web engine: " + library.error());
#define TESSMAR_WEB_ENGINE_RESOLVE(name) TESSMAR_RESOLVE_LIBRARY_FUNCTION(e, *library, name)
  // Expands to one lookup for each name in the header's list.
  TESSMAR_WEB_ENGINE_FUNCTIONS(TESSMAR_WEB_ENGINE_RESOLVE)
#undef TESSMAR_WEB_ENGINE_RESOLVE
  return {};
}

}  // namespace

Result<const WebEngine*> load_web_engine() { return web_engine_table().load(fill_web_engine); }

const WebEngine& web_engine() { return web_engine_table().table(); }

}  // namespace tessmar::windows::webhost
