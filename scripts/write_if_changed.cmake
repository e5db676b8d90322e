# write_if_changed(<file> <text>): writes the file only when its text differs,
# so a generated source that did not change triggers no rebuild.
function(write_if_changed out text)
  set(old "")
  if(EXISTS "${out}")
    file(READ "${out}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${out}" "${text}")
  endif()
endfunction()
