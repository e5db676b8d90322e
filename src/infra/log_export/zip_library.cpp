/*
 * Loads libzip and fills a table with the address of each function listed in
 * TESSMAR_ZIP_FUNCTIONS.
 */
#include "infra/log_export/zip_library.hpp"

#include "infra/system/shared_library.hpp"

namespace tessmar::infra::log_export {
namespace {

Result<void> fill_zip(Zip& z) {
  auto library = system::load_library(kZipLibrary);
  if (!library) return std::unexpected(library.error());
#define TESSMAR_ZIP_RESOLVE(name) TESSMAR_RESOLVE_LIBRARY_FUNCTION(z, *library, name)
  TESSMAR_ZIP_FUNCTIONS(TESSMAR_ZIP_RESOLVE)
#undef TESSMAR_ZIP_RESOLVE
  return {};
}

}  // namespace

Result<const Zip*> load_zip() {
  // Static, so the table behind the returned pointer outlives the call.
  static system::LibraryTable<Zip> table;
  return table.load(fill_zip);
}

}  // namespace tessmar::infra::log_export
