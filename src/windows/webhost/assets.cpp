/*
 * Answers requests for the page from a table of embedded files and tells which URIs belong to the
 * page. serve() starts from the 404 that Response defaults to, adds the shared headers, and fills
 * in a 200 only when host and path both match. Paths are compared as they arrive, with no decoding
 * or normalising.
 */
#include "windows/webhost/assets.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace tessmar::windows::webhost {

PageFiles embedded_page() { return {embedded_files(), embedded_csp()}; }

std::string_view content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
  }};
  for (const auto& [ext, type] : kTypes) {
    // The match is case-sensitive, so ".JS" gets the fallback type.
    if (path.ends_with(ext)) return type;
  }
  return "application/octet-stream";
}

Response serve(const PageFiles& page, std::string_view host, std::string_view path) {
  Response r;
  r.headers = {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-cache"}};
  if (!page.csp.empty()) r.headers.emplace_back("Content-Security-Policy", std::string(page.csp));
  if (host != kPageHost) return r;
  if (path == "/") path = "/index.html";
  auto it = std::ranges::find(page.files, path, &EmbeddedFile::path);
  if (it == page.files.end()) {
    r.content_type = "text/plain; charset=utf-8";
    return r;
  }
  r.status = 200;
  r.content_type = content_type(path);
  // A view of the table's bytes, not a copy; they must outlive the response.
  r.body = it->bytes();
  return r;
}

bool is_page_uri(std::string_view uri) { return is_page_uri(uri, kPageScheme); }

bool is_page_uri(std::string_view uri, std::string_view scheme) {
  if (!uri.starts_with(scheme)) return false;
  uri.remove_prefix(scheme.size());
  constexpr std::string_view rest = "://localhost";
  static_assert(rest.ends_with(kPageHost));
  if (!uri.starts_with(rest)) return false;
  uri.remove_prefix(rest.size());
  // The host has to end here: "localhost?x" passes, while "localhost.evil" and "localhost:80"
  // leave '.' and ':' and are refused.
  return uri.empty() || uri.front() == '/' || uri.front() == '?' || uri.front() == '#';
}

}  // namespace tessmar::windows::webhost
