# What a cross-build for Windows takes from the Debian host: header-only nlohmann/json
# (only its own folder is exposed, so no Linux header reaches mingw) and GoogleTest
# built from Debian's sources with the same compiler.

set(host_headers "${CMAKE_BINARY_DIR}/host-headers")
find_path(NIMBREL_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT NIMBREL_NLOHMANN_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found on the host (scripts/install-deps.sh installs it)")
endif()
file(MAKE_DIRECTORY "${host_headers}")
file(CREATE_LINK "${NIMBREL_NLOHMANN_INCLUDE}/nlohmann" "${host_headers}/nlohmann" SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE "${host_headers}")
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

if(NIMBREL_TESTS)
  set(NIMBREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built with the cross compiler")
  if(NOT EXISTS "${NIMBREL_GOOGLETEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest sources at ${NIMBREL_GOOGLETEST_SOURCE} (Debian package googletest)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory("${NIMBREL_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest names its own targets GTest::gtest and GTest::gtest_main.
endif()
