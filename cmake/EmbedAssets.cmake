# Turns every file under a folder into one generated C++ source that implements
# src/port/assets.hpp: a sorted table of path, MIME type and bytes.
#
#   nimbrel_embed_assets(<target> <folder>) adds a static library <target>.
#
# The same file runs in script mode (cmake -P) to write the source at build time, so
# a changed page file rebuilds the table without re-running the configure step.

include("${CMAKE_CURRENT_LIST_DIR}/WriteIfChanged.cmake")

function(nimbrel_embed_assets target folder)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${folder}/*")
  _nimbrel_embed_table(${target} "${folder}" "${files}")
endfunction()

# nimbrel_embed_page(<target> <views-folder>): the page as the program serves it, bundled
# by scripts/bundle-page.mjs (esbuild) into index.html and main.js at build time. Without
# Node.js or the npm packages (scripts/install-deps.sh) the folder is embedded unbundled:
# the same page, only slower to start.
function(nimbrel_embed_page target views)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS LIST_DIRECTORIES false "${views}/*")
  find_program(NIMBREL_NODE node)
  if(NOT NIMBREL_NODE OR NOT EXISTS "${PROJECT_SOURCE_DIR}/node_modules/esbuild/package.json")
    message(WARNING "Node.js or esbuild missing (run scripts/install-deps.sh): the page is embedded unbundled")
    _nimbrel_embed_table(${target} "${views}" "${sources}")
    return()
  endif()
  # The page's catalogues module is made from the translations of po/.
  file(GLOB translations CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/po/*.po")
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}_page")
  set(bundle "${folder}/index.html" "${folder}/main.js")
  add_custom_command(
    OUTPUT ${bundle}
    COMMAND "${NIMBREL_NODE}" "${PROJECT_SOURCE_DIR}/scripts/bundle-page.mjs" "${folder}"
    DEPENDS ${sources} ${translations} "${PROJECT_SOURCE_DIR}/po/LINGUAS" "${PROJECT_SOURCE_DIR}/scripts/bundle-page.mjs"
            "${PROJECT_SOURCE_DIR}/scripts/catalogues.mjs"
    COMMENT "Bundling the page of ${views}"
    VERBATIM)
  _nimbrel_embed_table(${target} "${folder}" "${bundle}")
endfunction()

function(_nimbrel_embed_table target folder files)
  list(SORT files)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DASSET_FOLDER=${folder}" "-DASSET_OUTPUT=${output}"
            -P "${PROJECT_SOURCE_DIR}/cmake/EmbedAssets.cmake"
    DEPENDS ${files} "${PROJECT_SOURCE_DIR}/cmake/EmbedAssets.cmake" "${PROJECT_SOURCE_DIR}/cmake/WriteIfChanged.cmake"
    COMMENT "Embedding the page files of ${folder}"
    VERBATIM)
  add_library(${target} STATIC "${output}")
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
endfunction()

function(_nimbrel_mime_of path out)
  get_filename_component(ext "${path}" LAST_EXT)
  string(TOLOWER "${ext}" ext)
  # An if-chain, not a list: MIME types carry ";", CMake's list separator.
  if(ext STREQUAL ".html")
    set(mime "text/html; charset=utf-8")
  elseif(ext STREQUAL ".js" OR ext STREQUAL ".mjs")
    set(mime "text/javascript; charset=utf-8")
  elseif(ext STREQUAL ".css")
    set(mime "text/css; charset=utf-8")
  elseif(ext STREQUAL ".json")
    set(mime "application/json")
  elseif(ext STREQUAL ".svg")
    set(mime "image/svg+xml")
  elseif(ext STREQUAL ".png")
    set(mime "image/png")
  elseif(ext STREQUAL ".ico")
    set(mime "image/x-icon")
  elseif(ext STREQUAL ".woff2")
    set(mime "font/woff2")
  elseif(ext STREQUAL ".txt")
    set(mime "text/plain; charset=utf-8")
  else()
    set(mime "application/octet-stream")
  endif()
  set(${out} "${mime}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED ASSET_OUTPUT)
  set(files "")
  if(IS_DIRECTORY "${ASSET_FOLDER}")
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ASSET_FOLDER}" "${ASSET_FOLDER}/*")
  endif()
  list(SORT files)
  set(arrays "")
  set(rows "")
  set(n 0)
  foreach(rel IN LISTS files)
    file(READ "${ASSET_FOLDER}/${rel}" hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    # One byte to an entry; an empty file still needs one element for the array.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
    if(size EQUAL 0)
      set(bytes "0")
    endif()
    _nimbrel_mime_of("${rel}" mime)
    string(APPEND arrays "const std::uint8_t asset_${n}[] = {\n${bytes}};\n")
    string(APPEND rows "    {\"${rel}\", \"${mime}\", {asset_${n}, ${size}}},\n")
    math(EXPR n "${n} + 1")
  endforeach()
  if(n EQUAL 0)
    set(table "std::span<const Asset> table_span() { return {}; }\n")
  else()
    set(table "const Asset table[] = {\n${rows}};\nstd::span<const Asset> table_span() { return table; }\n")
  endif()
  set(source "// Generated from ${ASSET_FOLDER} by cmake/EmbedAssets.cmake. Do not edit.
#include \"port/assets.hpp\"

#include <algorithm>

namespace nimbrel::platform {
namespace {
${arrays}
${table}}  // namespace

std::span<const Asset> all_assets() { return table_span(); }

const Asset* find_asset(std::string_view path)
{
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const auto assets = table_span();
    const auto it = std::lower_bound(assets.begin(), assets.end(), path,
                                     [](const Asset& a, std::string_view p) { return a.path < p; });
    return it != assets.end() && it->path == path ? &*it : nullptr;
}

}  // namespace nimbrel::platform
")
  # An untouched page does not relink the program.
  nimbrel_write_if_changed("${ASSET_OUTPUT}" "${source}")
endif()
