/*
 * Wraps dlopen and dlsym so that failures become error texts. The handle from the first function
 * is what the second searches.
 */
#include "infra/system/shared_library.hpp"

#include <dlfcn.h>

#include <string>

namespace tessmar::infra::system {

Result<void*> load_library(const char* soname) {
  void* library = ::dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror may return null, which must not be used to build a string.
    const char* why = ::dlerror();
    return fail(std::string("cannot load ") + soname + (why != nullptr ? std::string(": ") + why : std::string()));
  }
  return library;
}

Result<void*> library_function(void* library, const char* name) {
  ::dlerror();
  void* function = ::dlsym(library, name);
  if (function == nullptr) return fail(std::string("the library has no function ") + name);
  return function;
}

}  // namespace tessmar::infra::system
