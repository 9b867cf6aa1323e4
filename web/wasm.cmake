# The WebAssembly build's setup, included by the top-level CMakeLists.txt
# under emscripten's toolchain: GoogleTest built from Debian's sources for
# the tests that run under node, no benchmarks, no end-to-end terminal tests,
# and the readers' extended-precision conversion of the project's own.
set(FACTOR_BENCHMARKS OFF CACHE BOOL "" FORCE)
# With FACTOR_WEB_SIMD the fill's SIMD128 path is compiled in (core/fill_path_wasm.cpp).
option(FACTOR_WEB_SIMD "Compile the fill's WebAssembly SIMD128 path in" OFF)
set(FACTOR_OWN_EXTENDED_DECIMAL ON CACHE BOOL "" FORCE)

# What the WebAssembly standard library lacks, added in one place.
add_compile_options(-include ${CMAKE_CURRENT_LIST_DIR}/compat/bit_cast.hpp)

# The tests run under node; its built-in fetch would make emscripten's loader
# take the module's path for a URL.
find_program(FACTOR_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${FACTOR_NODE};--no-experimental-fetch"
    CACHE STRING "" FORCE)

if(BUILD_TESTING)
  # Debian's googletest package ships the sources, built here for wasm.
  set(FACTOR_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  if(NOT EXISTS ${FACTOR_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are missing: sudo apt-get install googletest")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${FACTOR_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # The tests and the tables' fixtures read no file: node's own file access
  # is not needed; a test's large tables need room to grow.
  target_link_options(gtest_main INTERFACE -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
                      -sEXIT_RUNTIME=1)
endif()
