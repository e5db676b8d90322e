#pragma once
// System libraries that only a later part of the program needs are loaded
// when that part first needs them, not with the program: loading and
// relocating a library and the ones it brings costs start-up time, and some
// (the HTTP client's, the archive writer's) many runs never need. Such a
// part calls the library through a table of its functions (each built with
// `load_library` and `library_function`); a loaded library stays loaded until
// the process ends.

#include "result.hpp"

namespace tessmar::infra::system {

// Loads the library `soname` ("libcurl.so.4") from the system's library path.
Result<void*> load_library(const char* soname);

// The function `name` of a loaded library or of a library it brought.
Result<void*> library_function(void* library, const char* name);

}  // namespace tessmar::infra::system

// Fills the member `name` of `table` with the function `name` of `library`,
// or returns from the calling function with the failure.
#define TESSMAR_RESOLVE_LIBRARY_FUNCTION(table, library, name)                         \
  if (auto found = ::tessmar::infra::system::library_function(library, #name); !found) \
    return std::unexpected(found.error());                                             \
  else                                                                                 \
    (table).name = reinterpret_cast<decltype(&::name)>(*found);
