# Shared CMake helpers.

# Adds every sub-folder of the calling folder that has a CMakeLists.txt, in the
# order given. Areas appear with their first sources; nothing needs editing here.
function(quorvel_add_areas)
  foreach(area IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/CMakeLists.txt)
      add_subdirectory(${area})
    endif()
  endforeach()
endfunction()

# quorvel_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s])
# One Qt Test program, registered with CTest. Tests labelled x11 run on the X
# server whose DISPLAY the test command exports; the others run offscreen.
function(quorvel_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE quorvel_test_support Qt5::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env "")
  if("x11" IN_LIST T_LABELS)
    list(APPEND env "QTWEBENGINE_DISABLE_SANDBOX=1" "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu")
  else()
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${env}")
endfunction()

# quorvel_add_bench(<name> SOURCES ... [LIBS ...]): a Google Benchmark program,
# built with everything but not run by CTest.
function(quorvel_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
endfunction()

# CivetWeb: Debian's CMake package also imports the civetweb program, which
# lives in another package, so the library is found directly.
if(NOT TARGET quorvel::civetweb)
  find_path(CIVETWEB_INCLUDE_DIR civetweb.h REQUIRED)
  find_library(CIVETWEB_LIBRARY civetweb REQUIRED)
  add_library(quorvel::civetweb UNKNOWN IMPORTED)
  set_target_properties(quorvel::civetweb PROPERTIES
    IMPORTED_LOCATION ${CIVETWEB_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${CIVETWEB_INCLUDE_DIR})
endif()

# gloox for the XMPP code and the tests that drive prosody directly.
pkg_check_modules(GLOOX REQUIRED IMPORTED_TARGET GLOBAL gloox)
