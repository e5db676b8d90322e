#include "infra/log_export/zip_library.hpp"

#include <mutex>

#include "infra/system/shared_library.hpp"

namespace tessmar::infra::log_export {
namespace {

struct Loaded {
  Zip zip;
  Result<const Zip*> outcome = fail("libzip was not loaded");
};

Loaded& loaded() {
  static Loaded l;
  return l;
}

Result<const Zip*> load_once() {
  auto library = system::load_library(kZipLibrary);
  if (!library) return std::unexpected(library.error());
  Zip& z = loaded().zip;
#define TESSMAR_ZIP_RESOLVE(name) TESSMAR_RESOLVE_LIBRARY_FUNCTION(z, *library, name)
  TESSMAR_ZIP_FUNCTIONS(TESSMAR_ZIP_RESOLVE)
#undef TESSMAR_ZIP_RESOLVE
  return &z;
}

}  // namespace

Result<const Zip*> load_zip() {
  static std::once_flag once;
  std::call_once(once, [] { loaded().outcome = load_once(); });
  return loaded().outcome;
}

}  // namespace tessmar::infra::log_export
