// The page's scheme answers exact paths of the embedded table only, each with
// its type and the page's policy; everything else is 404.
#include "windows/webhost/assets.hpp"

#include <gtest/gtest.h>

namespace tessmar::windows::webhost {
namespace {

const unsigned char kAssetHtml[] = "<!doctype html>";
const unsigned char kJs[] = "1;";
// The `- 1` drops the terminating zero of each literal, so the bodies are 15 and 2 bytes long, the
// sizes expected below.
const EmbeddedFile kAssetFiles[] = {
    {"/index.html", kAssetHtml, kAssetHtml + sizeof kAssetHtml - 1},
    {"/assets/app-1.js", kJs, kJs + sizeof kJs - 1},
};
const PageFiles kPage{kAssetFiles, "default-src 'self'"};

std::string header(const Response& r, std::string_view name) {
  for (const auto& [n, v] : r.headers)
    if (n == name) return v;
  return "<none>";
}

// The policy and nosniff are expected on the 404 rows too, because serve() adds them before it
// looks at host or path.
TEST(PageScheme, ServesExactPathsWithTypeAndPolicy) {
  struct Case {
    std::string_view path;
    int status;
    std::string_view type;
    std::size_t size;
  };
  // Only "/" is rewritten. Another letter case, a dot segment, a doubled or trailing slash and the
  // empty path each differ from the table's text, so they find nothing.
  const Case cases[] = {
      {"/", 200, "text/html; charset=utf-8", 15},
      {"/index.html", 200, "text/html; charset=utf-8", 15},
      {"/assets/app-1.js", 200, "text/javascript; charset=utf-8", 2},
      {"/assets/app-1.JS", 404, "text/plain; charset=utf-8", 0},
      {"/assets/../index.html", 404, "text/plain; charset=utf-8", 0},
      {"//index.html", 404, "text/plain; charset=utf-8", 0},
      {"/index.html/", 404, "text/plain; charset=utf-8", 0},
      {"/assets/", 404, "text/plain; charset=utf-8", 0},
      {"", 404, "text/plain; charset=utf-8", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path));
    Response r = serve(kPage, "localhost", c.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.content_type, c.type);
    EXPECT_EQ(r.body.size(), c.size);
    EXPECT_EQ(header(r, "Content-Security-Policy"), "default-src 'self'");
    EXPECT_EQ(header(r, "X-Content-Type-Options"), "nosniff");
  }
}

// The path is one that exists, so the 404 can only come from the host.
TEST(PageScheme, AnotherHostGetsNothing) {
  EXPECT_EQ(serve(kPage, "evil.example", "/index.html").status, 404);
  EXPECT_EQ(serve(kPage, "", "/index.html").status, 404);
}

// "/noext" matches no entry and falls through to the generic binary type.
TEST(PageScheme, TypesByExtension) {
  EXPECT_EQ(content_type("/a.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type("/icon-192x192.png"), "image/png");
  EXPECT_EQ(content_type("/x.svg"), "image/svg+xml");
  EXPECT_EQ(content_type("/x.woff2"), "font/woff2");
  EXPECT_EQ(content_type("/noext"), "application/octet-stream");
}

// After the host only the end, '/', '?' or '#' may follow. In "localhost@evil" the real host would
// be "evil", since URI syntax reads the part before '@' as user information.
TEST(PageScheme, PageUris) {
  EXPECT_TRUE(is_page_uri("tessmar-ui://localhost/"));
  EXPECT_TRUE(is_page_uri("tessmar-ui://localhost/index.html?x=1"));
  EXPECT_TRUE(is_page_uri("tessmar-ui://localhost"));
  EXPECT_FALSE(is_page_uri("tessmar-ui://localhost.evil/"));
  EXPECT_FALSE(is_page_uri("tessmar-ui://localhost@evil/"));
  EXPECT_FALSE(is_page_uri("https://localhost/"));
  EXPECT_FALSE(is_page_uri("about:blank"));
  // Another window's page on its own scheme.
  EXPECT_TRUE(is_page_uri("kitemetrics-feedback://localhost/?locale=zh", "kitemetrics-feedback"));
  EXPECT_FALSE(is_page_uri("kitemetrics-feedback://localhost/", "tessmar-ui"));
  EXPECT_FALSE(is_page_uri("tessmar-ui://localhost/", "kitemetrics-feedback"));
  // The scheme matches as a prefix, but the 'x' stands where "://localhost" must begin.
  EXPECT_FALSE(is_page_uri("kitemetrics-feedbackx://localhost/", "kitemetrics-feedback"));
  EXPECT_FALSE(is_page_uri("kitemetrics-feedback://localhost.evil/", "kitemetrics-feedback"));
}

// Runs on the generated table rather than the small one above, so it depends on the page having
// been built into the program.
TEST(EmbeddedPage, HoldsTheBuiltPageAndItsPolicy) {
  PageFiles page = embedded_page();
  Response index = serve(page, "localhost", "/");
  ASSERT_EQ(index.status, 200);
  // The body is a span of unsigned bytes with its own length, so it is viewed as text by pointer
  // and size, without relying on a terminating zero.
  EXPECT_NE(std::string_view(reinterpret_cast<const char*>(index.body.data()), index.body.size()).find("<html"),
            std::string_view::npos);
  EXPECT_NE(page.csp.find("default-src 'self'"), std::string_view::npos);
  EXPECT_EQ(serve(page, "localhost", "/csp.txt").status, 404);  // the policy is a header, not a file
  // Each listed path must lead back to a body of its own size. If a path were listed twice with
  // different sizes, the second would fail, since serve() takes the first match.
  for (const auto& f : page.files) {
    SCOPED_TRACE(std::string(f.path));
    EXPECT_TRUE(f.path.starts_with('/'));
    EXPECT_EQ(serve(page, "localhost", f.path).body.size(), f.bytes().size());
  }
}

}  // namespace
}  // namespace tessmar::windows::webhost
