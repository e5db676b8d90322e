# Writes a C++ file whose function NAME (in namespace NAMESPACE) answers the
# text of the file IN, and includes HEADER.
# Usage: cmake -DIN=<file> -DOUT=<file.cpp> -DHEADER=<header> -DNAMESPACE=<ns> -DNAME=<function> -P embed_text.cmake
file(READ "${IN}" content)
set(delim "tessmar_text")
string(FIND "${content}" ")${delim}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} holds the raw string delimiter )${delim}\"")
endif()
set(text "// Generated from ${IN}; do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {

std::string_view ${NAME}() {
  static constexpr std::string_view text = R\"${delim}(${content})${delim}\";
  return text;
}

}  // namespace ${NAMESPACE}
")
include("${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake")
write_if_changed("${OUT}" "${text}")
