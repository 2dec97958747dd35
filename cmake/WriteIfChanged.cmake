# nimbrel_write_if_changed(<path> <content>): writes a generated file only when its
# content differs, so that a step which changes nothing rebuilds and relinks nothing.
# Included by the generators, in configure and in script mode (cmake -P) alike.
function(nimbrel_write_if_changed path content)
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${path}" "${content}")
  endif()
endfunction()
