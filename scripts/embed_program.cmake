# Writes a C++ file that builds the program's shared library (LIBRARY) into
# the launcher through the assembler's .incbin, and answers its bytes.
# Usage: cmake -DLIBRARY=<file.so> -DOUT=<file.cpp> -P embed_program.cmake
if(NOT EXISTS "${LIBRARY}")
  message(FATAL_ERROR "the program library is not built: ${LIBRARY} is missing")
endif()
if(LIBRARY MATCHES "[\"\\\\]")
  message(FATAL_ERROR "unusable path of the program library: ${LIBRARY}")
endif()
# The content's hash makes the generated text change with the bytes, so the
# launcher is built again (and a compiler cache never hands back old bytes).
file(SHA256 "${LIBRARY}" hash)
string(SUBSTRING "${hash}" 0 16 id)
set(text "// Generated from the program's shared library; do not edit.
#include \"launcher/embedded_program.hpp\"

__asm__(
    \".section .rodata\\n\"
    \".balign 4096\\n\"
    \"tessmar_program_library:\\n\"
    \".incbin \\\"${LIBRARY}\\\"\\n\"
    \"tessmar_program_library_end:\\n\"  // ${hash}
    \".previous\\n\");

extern \"C\" const unsigned char tessmar_program_library[];
extern \"C\" const unsigned char tessmar_program_library_end[];

namespace tessmar::launcher {

std::span<const unsigned char> embedded_library() {
  return {tessmar_program_library, tessmar_program_library_end};
}

std::string_view embedded_library_id() { return \"${id}\"; }

}  // namespace tessmar::launcher
")
include("${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake")
write_if_changed("${OUT}" "${text}")
