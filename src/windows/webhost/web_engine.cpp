#include "windows/webhost/web_engine.hpp"

#include <mutex>
#include <string>

#include "infra/system/shared_library.hpp"

namespace tessmar::windows::webhost {
namespace {

struct Loaded {
  WebEngine engine;
  Result<const WebEngine*> outcome = fail("the web engine was not loaded");
};

Loaded& loaded() {
  static Loaded l;
  return l;
}

// Its own libraries (JavaScriptCore, libsoup) answer through its handle.
Result<const WebEngine*> load_once() {
  auto library = infra::system::load_library(kWebEngineLibrary);
  if (!library) return fail("cannot load the web engine: " + library.error());
  WebEngine& e = loaded().engine;
#define TESSMAR_WEB_ENGINE_RESOLVE(name) TESSMAR_RESOLVE_LIBRARY_FUNCTION(e, *library, name)
  TESSMAR_WEB_ENGINE_FUNCTIONS(TESSMAR_WEB_ENGINE_RESOLVE)
#undef TESSMAR_WEB_ENGINE_RESOLVE
  return &e;
}

}  // namespace

Result<const WebEngine*> load_web_engine() {
  static std::once_flag once;
  std::call_once(once, [] { loaded().outcome = load_once(); });
  return loaded().outcome;
}

const WebEngine& web_engine() { return loaded().engine; }

}  // namespace tessmar::windows::webhost
