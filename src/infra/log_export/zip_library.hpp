#pragma once
// libzip, loaded when the first log archive is written: the library and the
// cryptography library it brings are needed only by a log export
// (infra/system/shared_library.hpp). The writer calls libzip through this
// table of its functions.

#include <zip.h>

#include "result.hpp"

namespace tessmar::infra::log_export {

inline constexpr const char* kZipLibrary = "libzip.so.4";

#define TESSMAR_ZIP_FUNCTIONS(X) \
  X(zip_open)                    \
  X(zip_close)                   \
  X(zip_discard)                 \
  X(zip_delete)                  \
  X(zip_get_num_entries)         \
  X(zip_strerror)                \
  X(zip_error_init_with_code)    \
  X(zip_error_strerror)          \
  X(zip_error_fini)              \
  X(zip_source_filep)            \
  X(zip_source_free)             \
  X(zip_file_add)                \
  X(zip_set_file_compression)    \
  X(zip_file_set_dostime)        \
  X(zip_file_set_external_attributes)

struct Zip {
// `name` is a function's name, spelled after `&::`, where parentheses cannot go.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define TESSMAR_ZIP_MEMBER(name) decltype(&::name) name = nullptr;
  TESSMAR_ZIP_FUNCTIONS(TESSMAR_ZIP_MEMBER)
#undef TESSMAR_ZIP_MEMBER
};

// Loads libzip (the first call; later calls answer the same outcome): its
// table, or why it cannot be used.
Result<const Zip*> load_zip();

}  // namespace tessmar::infra::log_export
