#include "infra/http/curl_library.hpp"

#include <fmt/format.h>

#include <mutex>

#include "infra/system/shared_library.hpp"

namespace tessmar::infra::http {
namespace {

struct Loaded {
  Curl curl;
  Result<const Curl*> outcome = fail("libcurl was not loaded");
};

Loaded& loaded() {
  static Loaded l;
  return l;
}

Result<const Curl*> load_once() {
  auto library = system::load_library(kCurlLibrary);
  if (!library) return std::unexpected(library.error());
  Curl& c = loaded().curl;
#define TESSMAR_CURL_RESOLVE(name) TESSMAR_RESOLVE_LIBRARY_FUNCTION(c, *library, name)
  TESSMAR_CURL_FUNCTIONS(TESSMAR_CURL_RESOLVE)
#undef TESSMAR_CURL_RESOLVE
  if (const CURLcode code = c.curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
    return fail(fmt::format("could not initialise libcurl: {}", c.curl_easy_strerror(code)));
  return &c;
}

}  // namespace

Result<const Curl*> load_curl() {
  static std::once_flag once;
  std::call_once(once, [] { loaded().outcome = load_once(); });
  return loaded().outcome;
}

}  // namespace tessmar::infra::http
