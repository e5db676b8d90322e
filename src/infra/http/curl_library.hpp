#pragma once
// libcurl, loaded when the first request is sent or the first URL checked:
// the library and the TLS, Kerberos, LDAP and SSH libraries it brings take as
// long to load as the desktop toolkit, and a run without analytics and
// update checks never needs them (infra/system/shared_library.hpp). The
// client calls libcurl through this table of its functions.

#include <curl/curl.h>

#include "result.hpp"

namespace tessmar::infra::http {

inline constexpr const char* kCurlLibrary = "libcurl.so.4";

#define TESSMAR_CURL_FUNCTIONS(X) \
  X(curl_global_init)             \
  X(curl_easy_init)               \
  X(curl_easy_cleanup)            \
  X(curl_easy_setopt)             \
  X(curl_easy_perform)            \
  X(curl_easy_getinfo)            \
  X(curl_easy_strerror)           \
  X(curl_slist_append)            \
  X(curl_slist_free_all)          \
  X(curl_mime_init)               \
  X(curl_mime_free)               \
  X(curl_mime_addpart)            \
  X(curl_mime_name)               \
  X(curl_mime_data)               \
  X(curl_mime_filename)           \
  X(curl_mime_type)               \
  X(curl_url)                     \
  X(curl_url_cleanup)             \
  X(curl_url_set)                 \
  X(curl_url_get)                 \
  X(curl_url_strerror)            \
  X(curl_free)

struct Curl {
// `name` is a function's name, spelled after `&::`, where parentheses cannot go.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define TESSMAR_CURL_MEMBER(name) decltype(&::name) name = nullptr;
  TESSMAR_CURL_FUNCTIONS(TESSMAR_CURL_MEMBER)
#undef TESSMAR_CURL_MEMBER
};

// Loads and initialises libcurl (the first call; later calls answer the same
// outcome): its table, or why it cannot be used.
Result<const Curl*> load_curl();

}  // namespace tessmar::infra::http
