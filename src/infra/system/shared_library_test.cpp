// A system library loaded when needed: its functions are found and called,
// and a missing library or function gives a reason.
#include "infra/system/shared_library.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

namespace tessmar::infra::system {
namespace {

struct Zlib {
  decltype(&::zlibVersion) zlibVersion = nullptr;
};

Result<Zlib> load_zlib(const char* soname) {
  auto library = load_library(soname);
  if (!library) return std::unexpected(library.error());
  Zlib table;
  TESSMAR_RESOLVE_LIBRARY_FUNCTION(table, *library, zlibVersion)
  return table;
}

TEST(SharedLibrary, ItsFunctionsAreFoundAndCalled) {
  auto zlib = load_zlib("libz.so.1");
  ASSERT_TRUE(zlib) << zlib.error();
  EXPECT_STREQ(zlib->zlibVersion(), ZLIB_VERSION);
}

TEST(SharedLibrary, AMissingLibraryOrFunctionGivesAReason) {
  auto missing = load_library("libtessmar-no-such-library.so.0");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("libtessmar-no-such-library.so.0"), std::string::npos) << missing.error();

  auto zlib = load_library("libz.so.1");
  ASSERT_TRUE(zlib) << zlib.error();
  auto none = library_function(*zlib, "tessmar_no_such_function");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "the library has no function tessmar_no_such_function");
}

}  // namespace
}  // namespace tessmar::infra::system
