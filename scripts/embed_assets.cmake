# Writes a C++ file that embeds every file of the built settings page (DIST)
# into the program: the bytes through the assembler's .incbin, a table of the
# exact paths, and the page's Content-Security-Policy (dist/csp.txt).
# Usage: cmake -DDIST=<folder> -DOUT=<file.cpp> -P embed_assets.cmake
if(NOT EXISTS "${DIST}/index.html")
  message(FATAL_ERROR "the settings page is not built: ${DIST}/index.html is missing")
endif()
file(GLOB_RECURSE files RELATIVE "${DIST}" "${DIST}/*")
list(SORT files)
set(asm "")
set(decls "")
set(rows "")
set(i 0)
foreach(rel IN LISTS files)
  if(rel STREQUAL "csp.txt")
    continue()
  endif()
  if(rel MATCHES "[\"\\\\]")
    message(FATAL_ERROR "unusable file name in the settings page: ${rel}")
  endif()
  # The content's hash makes the generated text change with the bytes, so a
  # compiler cache never hands back an object with old bytes.
  file(SHA256 "${DIST}/${rel}" hash)
  string(APPEND asm "    \".balign 16\\n\"\n    \"tessmar_asset_${i}:\\n\"\n    \".incbin \\\"${DIST}/${rel}\\\"\\n\"\n    \"tessmar_asset_${i}_end:\\n\"  // ${hash}\n")
  string(APPEND decls "extern \"C\" const unsigned char tessmar_asset_${i}[];\nextern \"C\" const unsigned char tessmar_asset_${i}_end[];\n")
  string(APPEND rows "      {\"/${rel}\", tessmar_asset_${i}, tessmar_asset_${i}_end},\n")
  math(EXPR i "${i} + 1")
endforeach()
set(csp "")
if(EXISTS "${DIST}/csp.txt")
  file(READ "${DIST}/csp.txt" csp)
  string(STRIP "${csp}" csp)
endif()
set(text "// Generated from the built settings page; do not edit.
#include \"windows/webhost/assets.hpp\"

__asm__(
    \".section .rodata\\n\"
${asm}    \".previous\\n\");

${decls}
namespace tessmar::windows::webhost {

std::span<const EmbeddedFile> embedded_files() {
  static const EmbeddedFile files[] = {
${rows}  };
  return files;
}

std::string_view embedded_csp() { return R\"tessmar_csp(${csp})tessmar_csp\"; }

}  // namespace tessmar::windows::webhost
")
include("${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake")
write_if_changed("${OUT}" "${text}")
