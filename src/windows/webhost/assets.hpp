#pragma once
// The settings page's built files, embedded in the program at build time
// (the table is generated from web/dist), and the answers the page's URI
// scheme gives: exact paths only, with their Content-Type and the page's
// Content-Security-Policy.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessmar::windows::webhost {

// The page's scheme and the one host it is served from.
inline constexpr std::string_view kPageScheme = "tessmar-ui";
inline constexpr std::string_view kPageHost = "localhost";
inline constexpr std::string_view kPageUrl = "tessmar-ui://localhost/";

struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/index-xyz.js"
  const unsigned char* begin;
  const unsigned char* end;
  std::span<const unsigned char> bytes() const { return {begin, end}; }
};

// The generated table (every file of web/dist except csp.txt), and the policy.
std::span<const EmbeddedFile> embedded_files();
std::string_view embedded_csp();

// A set of files and the policy sent with each of them.
struct PageFiles {
  std::span<const EmbeddedFile> files;
  std::string_view csp;
};
PageFiles embedded_page();

// The Content-Type for a path, by its extension.
std::string_view content_type(std::string_view path);

struct Response {
  int status = 404;
  std::string content_type;
  std::span<const unsigned char> body;  // points into the embedded files
  std::string owned_body;               // a body made for this request (used when `body` is empty)
  std::vector<std::pair<std::string, std::string>> headers;
};

// What a request for `host` and `path` gets: the file of exactly that path
// ("/" is "/index.html"), else 404 with an empty body.
Response serve(const PageFiles& page, std::string_view host, std::string_view path);

// Whether a URI belongs to the page (scheme and host exactly).
bool is_page_uri(std::string_view uri);
// The same for a page served on another scheme from host "localhost".
bool is_page_uri(std::string_view uri, std::string_view scheme);

}  // namespace tessmar::windows::webhost
