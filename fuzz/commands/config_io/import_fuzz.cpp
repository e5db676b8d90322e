// Fuzzes the import reader on the bytes of an export file: every input gets
// the sections or one of the import's error texts.

#include "commands/config_io/import_config.hpp"
#include "text_fuzzer.hpp"

void fuzz_text(std::string_view bytes) {
  auto imported = tessmar::commands::config_io::read_import_document(bytes);
  if (!imported && !imported.error().starts_with("IMPORT_")) fuzz_fail();
}
