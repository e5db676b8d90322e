/*
 * Fills the table of libcurl functions at run time and hands out a pointer to the one static copy.
 */
#include "infra/http/curl_library.hpp"

#include <fmt/format.h>

#include "infra/system/shared_library.hpp"

namespace tessmar::infra::http {
namespace {

Result<void> fill_curl(Curl& c) {
  auto library = system::load_library(kCurlLibrary);
  if (!library) return std::unexpected(library.error());
#define TESSMAR_CURL_RESOLVE(name) TESSMAR_RESOLVE_LIBRARY_FUNCTION(c, *library, name)
  // The table has to be filled first, because both the initialisation below and the text for its
  // failure are called through it.
  TESSMAR_CURL_FUNCTIONS(TESSMAR_CURL_RESOLVE)
#undef TESSMAR_CURL_RESOLVE
  if (const CURLcode code = c.curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
    return fail(fmt::format("could not initialise libcurl: {}", c.curl_easy_strerror(code)));
  return {};
}

}  // namespace

Result<const Curl*> load_curl() {
  static system::LibraryTable<Curl> table;
  return table.load(fill_curl);
}

}  // namespace tessmar::infra::http
