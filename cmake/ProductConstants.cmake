# Turns views/product.json, the one place for the product's constants (window labels,
# window and ring geometry, the command names), into a C++ header for the core:
#
#   nimbrel_product_header(<json> <header>)
#
# Each member of a top-level group becomes `nimbrel::product::<group>_<member>` in
# snake_case: a number a `double`, a text a `const char*`, and a top-level list of texts
# a `std::array<std::string_view, N>`. The page imports the JSON itself; the page tests
# and the end-to-end scripts read it too. A changed file re-runs the configure step.

include("${CMAKE_CURRENT_LIST_DIR}/WriteIfChanged.cmake")

function(_nimbrel_snake_case text out)
  string(REGEX REPLACE "([A-Z])" "_\\1" text "${text}")
  string(TOLOWER "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(_nimbrel_product_texts json key out)
  string(JSON count LENGTH "${json}" ${key})
  set(items "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON item GET "${json}" ${key} ${i})
      string(APPEND items "\"${item}\", ")
    endforeach()
  endif()
  _nimbrel_snake_case("${key}" name)
  set(${out} "inline constexpr std::array<std::string_view, ${count}> ${name}{${items}};\n" PARENT_SCOPE)
endfunction()

function(nimbrel_product_header json_path header_path)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${json_path}")
  file(READ "${json_path}" json)
  string(JSON groups LENGTH "${json}")
  math(EXPR last_group "${groups} - 1")
  set(body "")
  foreach(g RANGE ${last_group})
    string(JSON group MEMBER "${json}" ${g})
    string(JSON kind TYPE "${json}" ${group})
    if(kind STREQUAL "ARRAY")
      _nimbrel_product_texts("${json}" ${group} line)
      string(APPEND body "${line}\n")
      continue()
    endif()
    if(NOT kind STREQUAL "OBJECT")
      message(FATAL_ERROR "${json_path}: ${group} is neither a group nor a list")
    endif()
    _nimbrel_snake_case("${group}" group_name)
    string(JSON members LENGTH "${json}" ${group})
    math(EXPR last_member "${members} - 1")
    foreach(m RANGE ${last_member})
      string(JSON member MEMBER "${json}" ${group} ${m})
      string(JSON type TYPE "${json}" ${group} ${member})
      string(JSON value GET "${json}" ${group} ${member})
      _nimbrel_snake_case("${member}" member_name)
      if(type STREQUAL "NUMBER")
        string(APPEND body "inline constexpr double ${group_name}_${member_name} = ${value};\n")
      elseif(type STREQUAL "STRING")
        string(APPEND body "inline constexpr const char* ${group_name}_${member_name} = \"${value}\";\n")
      else()
        message(FATAL_ERROR "${json_path}: ${group}.${member} is neither a number nor a text")
      endif()
    endforeach()
    string(APPEND body "\n")
  endforeach()
  set(header "// Generated from views/product.json by cmake/ProductConstants.cmake. Do not edit.
#pragma once

#include <array>
#include <string_view>

namespace nimbrel::product {

${body}
}  // namespace nimbrel::product
")
  nimbrel_write_if_changed("${header_path}" "${header}")
endfunction()
