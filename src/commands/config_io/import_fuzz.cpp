// Fuzzes the import reader on the bytes of an export file: every input gets
// the sections or one of the import's error texts.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/config_io/import_config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto imported = tessmar::commands::config_io::read_import_document(bytes);
  if (!imported && !imported.error().starts_with("IMPORT_")) __builtin_trap();
  return 0;
}
