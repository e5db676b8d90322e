#pragma once
// System libraries that only a later part of the program needs are loaded
// when that part first needs them, not with the program: loading and
// relocating a library and the ones it brings costs start-up time, and some
// (the HTTP client's, the archive writer's) many runs never need. Such a
// part calls the library through a table of its functions (a `LibraryTable`,
// filled with `load_library` and `library_function`); a loaded library stays
// loaded until the process ends.

#include <mutex>
#include <string>

#include "result.hpp"

namespace tessmar::infra::system {

// Loads the library `soname` ("libcurl.so.4") from the system's library path.
Result<void*> load_library(const char* soname);

// The function `name` of a loaded library or of a library it brought.
Result<void*> library_function(void* library, const char* name);

// A table of a library's functions, filled by the first `load` of the
// process; later calls answer the same outcome. `fill(table)` loads the
// library, resolves the members and does any set-up the library needs.
template <class Table>
class LibraryTable {
 public:
  template <class Fill>
  Result<const Table*> load(Fill fill) {
    std::call_once(once_, [&] {
      if (auto filled = fill(table_); !filled) {
        outcome_ = std::unexpected(filled.error());
      } else {
        outcome_ = &table_;
      }
    });
    return outcome_;
  }

  // The table as filled (its members are null until a `load` succeeded).
  const Table& table() const { return table_; }

 private:
  std::once_flag once_;
  Table table_;
  Result<const Table*> outcome_ = std::unexpected(std::string("the library was not loaded"));
};

}  // namespace tessmar::infra::system

// Fills the member `name` of `table` with the function `name` of `library`,
// or returns from the calling function with the failure.
#define TESSMAR_RESOLVE_LIBRARY_FUNCTION(table, library, name)                         \
  if (auto found = ::tessmar::infra::system::library_function(library, #name); !found) \
    return std::unexpected(found.error());                                             \
  else                                                                                 \
    (table).name = reinterpret_cast<decltype(&::name)>(*found);
