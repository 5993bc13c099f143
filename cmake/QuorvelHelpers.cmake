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
  # A test given a limit of its own is one of the long ones: with that as its
  # cost, CTest starts it among the first instead of leaving it for the tail
  # (a run leaves times for the next only in its own build folder).
  set(cost 0)
  if(T_TIMEOUT)
    set(cost ${T_TIMEOUT})
  else()
    set(T_TIMEOUT 300)
  endif()
  # A runtime folder of the test's own: the one-login lock files live there,
  # so neither a client on this machine nor another test can hold its keys.
  set(runtime ${CMAKE_BINARY_DIR}/test-runtime/${name})
  file(MAKE_DIRECTORY ${runtime})
  file(CHMOD ${runtime} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(env "XDG_RUNTIME_DIR=${runtime}")
  # Qt 5's test watchdog can miss the start of the next function when two
  # follow closely, and then times several functions as one: a run longer
  # than its five minutes was aborted in the middle of a function that had
  # run for one. CTest's own limit stands in for it.
  math(EXPR watchdog_ms "${T_TIMEOUT} * 1000")
  list(APPEND env "QTEST_FUNCTION_TIMEOUT=${watchdog_ms}")
  if(QUORVEL_SANITIZE)
    # Findings fail the test; leaks of the libraries' one-off allocations do not.
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  if(QUORVEL_SANITIZE MATCHES "thread")
    # The thread checker cannot see Qt's own locks: the hand-overs through Qt's
    # queues are listed in this file.
    list(APPEND env "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan-qt.supp")
  endif()
  if("x11" IN_LIST T_LABELS)
    list(APPEND env "QTWEBENGINE_DISABLE_SANDBOX=1" "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu")
  else()
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    COST ${cost}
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

# Precompiled headers ---------------------------------------------------------
# Parsing the Qt and standard headers is most of a translation unit's compile
# time. Every C++ target gets a precompiled header for the Qt modules it links,
# built once by a small host target per kind and reused by every target of
# that kind (one kind per set of Qt modules, so a library never sees headers
# of a module it does not link). This runs after the whole tree is configured,
# so new targets pick it up without any edit. A target opts out with the
# property QUORVEL_NO_PCH, a source with SKIP_PRECOMPILE_HEADERS.
# Off by default: on this kind of machine loading a header of 130-200 MB costs
# each source more system time than parsing its own headers, and batches (the
# unity build below) already parse those once per several sources.
option(QUORVEL_PCH "Use precompiled headers" OFF)

set(QUORVEL_PCH_STD
  <algorithm> <atomic> <functional> <map> <memory> <mutex> <string> <utility> <vector>)
set(QUORVEL_PCH_Core
  <QObject> <QString> <QStringList> <QByteArray> <QList> <QVector> <QMap> <QHash>
  <QSet> <QVariant> <QVariantMap> <QDateTime> <QDebug> <QFile> <QDir> <QFileInfo>
  <QJsonDocument> <QJsonObject> <QJsonArray> <QMutex> <QReadWriteLock> <QThread>
  <QTimer> <QPointer> <QLoggingCategory> <QCoreApplication> <QRegularExpression>
  <QUrl> <QEvent>)
set(QUORVEL_PCH_Gui
  <QColor> <QFont> <QFontMetrics> <QGuiApplication> <QIcon> <QImage> <QKeyEvent>
  <QMouseEvent> <QPainter> <QPixmap>)
set(QUORVEL_PCH_Widgets
  <QWidget> <QApplication> <QBoxLayout> <QFrame> <QGridLayout> <QLabel> <QLineEdit>
  <QListWidget> <QMenu> <QPushButton> <QScrollArea> <QScrollBar>)
# Test programs: QtTest's headers depend on which of Gui, Widgets and Network
# are linked, which the kind already tells apart.
set(QUORVEL_PCH_Test <QtTest> <QSignalSpy>)

# The Qt modules whose headers a target may include: those it links, directly
# or through the public interface of what it links (libraries may link each
# other both ways).
function(_quorvel_qt_modules target out)
  set(mods "")
  set(seen "")
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  while(queue)
    list(POP_FRONT queue item)
    if(NOT item OR item MATCHES "^\\$<" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt5::(Core|Gui|Widgets|Network|Test)$")
      list(APPEND mods ${CMAKE_MATCH_1} Core)
      if(CMAKE_MATCH_1 STREQUAL "Widgets")
        list(APPEND mods Gui)
      endif()
    elseif(TARGET ${item})
      get_target_property(imported ${item} IMPORTED)
      get_target_property(libs ${item} INTERFACE_LINK_LIBRARIES)
      if(NOT imported AND libs)
        list(APPEND queue ${libs})
      endif()
    endif()
  endwhile()
  list(REMOVE_DUPLICATES mods)
  set(${out} "${mods}" PARENT_SCOPE)
endfunction()

function(_quorvel_targets_in dir out)
  get_property(all DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _quorvel_targets_in(${sub} more)
    list(APPEND all ${more})
  endforeach()
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

# The host of one kind: an object library whose only job is to build the header.
function(_quorvel_pch_host kind mods out)
  set(host quorvel_pch_${kind})
  if(NOT TARGET ${host})
    set(src ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
    if(NOT EXISTS ${src})
      file(WRITE ${src} "")
    endif()
    add_library(${host} OBJECT ${src})
    set_target_properties(${host} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    set(headers ${QUORVEL_PCH_STD})
    foreach(m IN ITEMS Core Gui Widgets Network Test)
      if(m IN_LIST mods)
        target_link_libraries(${host} PRIVATE Qt5::${m})
        list(APPEND headers ${QUORVEL_PCH_${m}})
      endif()
    endforeach()
    target_precompile_headers(${host} PRIVATE ${headers})
  endif()
  set(${out} ${host} PARENT_SCOPE)
endfunction()

set(QUORVEL_PCH_MIN_SOURCES 12 CACHE STRING
  "Fewest sources a kind of target needs to get a precompiled header")

# True when AUTOMOC will put something in the target's mocs_compilation.cpp:
# a header among its sources, or beside one of its sources, declares a Qt
# object. Otherwise that file stays empty and is better compiled without the
# precompiled header, whose loading would be its whole cost.
function(_quorvel_has_header_moc target out)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(headers "")
  foreach(src IN LISTS sources)
    if(NOT IS_ABSOLUTE ${src})
      set(src ${dir}/${src})
    endif()
    if(src MATCHES "\\.(h|hpp|hxx)$")
      list(APPEND headers ${src})
    elseif(src MATCHES "^(.*)\\.(cpp|cxx|cc)$")
      foreach(ext IN ITEMS .h .hpp _p.h)
        list(APPEND headers ${CMAKE_MATCH_1}${ext})
      endforeach()
    endif()
  endforeach()
  foreach(h IN LISTS headers)
    if(EXISTS ${h})
      file(STRINGS ${h} hit REGEX "Q_(OBJECT|GADGET|NAMESPACE)" LIMIT_COUNT 1)
      if(hit)
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

function(quorvel_apply_precompiled_headers)
  # Made for GCC's precompiled headers and ccache's handling of them.
  if(NOT QUORVEL_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  _quorvel_targets_in(${CMAKE_SOURCE_DIR} targets)
  get_property(top_opts DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  list(FILTER top_opts EXCLUDE REGEX "^-W")
  set(kinds "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(skip ${t} QUORVEL_NO_PCH)
    if(skip OR t MATCHES "^quorvel_pch_"
        OR NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(own_pch ${t} PRECOMPILE_HEADERS)
    get_target_property(sources ${t} SOURCES)
    if(own_pch OR NOT sources OR sources MATCHES "\\.c(;|$)")
      continue()
    endif()
    # A header serves only sources compiled with its code generation flags,
    # and GCC 12 does not always reject one built with others (it may crash):
    # a target with compile options of its own goes without.
    get_target_property(opts ${t} COMPILE_OPTIONS)
    if(NOT opts)
      set(opts "")
    endif()
    list(FILTER opts EXCLUDE REGEX "^-W")
    # Targets with options of their own after the top folder's (the tests'
    # -O0) share a header built with those added; anything fancier goes
    # without one.
    set(sig "")
    if(NOT opts STREQUAL top_opts)
      list(LENGTH top_opts n_top)
      if(n_top GREATER 0)
        list(SUBLIST opts 0 ${n_top} head)
        list(SUBLIST opts ${n_top} -1 opts)
      else()
        set(head "")
      endif()
      if(NOT head STREQUAL top_opts OR opts MATCHES "[<>$]")
        continue()
      endif()
      string(MAKE_C_IDENTIFIER "${opts}" sig)
      string(TOLOWER "${sig}" sig)
    endif()
    _quorvel_qt_modules(${t} mods)
    if(NOT "Core" IN_LIST mods)
      continue()
    endif()
    # Network only changes what QtTest declares.
    if(NOT "Test" IN_LIST mods)
      list(REMOVE_ITEM mods Network)
    endif()
    set(kind "")
    foreach(m IN ITEMS Core Gui Widgets Network Test)
      if(m IN_LIST mods)
        string(TOLOWER ${m} lower)
        string(APPEND kind "_${lower}")
      endif()
    endforeach()
    string(SUBSTRING "${kind}" 1 -1 kind)
    if(sig)
      string(APPEND kind "_${sig}")
      set(_opts_${kind} "${opts}")
    endif()
    # What a header of this kind would serve: the target's sources and its
    # moc file when that is not empty.
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx|cc)$")
    list(LENGTH sources units)
    get_target_property(automoc ${t} AUTOMOC)
    set(has_moc FALSE)
    if(automoc)
      _quorvel_has_header_moc(${t} has_moc)
      if(has_moc)
        math(EXPR units "${units} + 1")
      endif()
    endif()
    if(NOT kind IN_LIST kinds)
      list(APPEND kinds ${kind})
      set(_mods_${kind} "${mods}")
      set(_units_${kind} 0)
      set(_targets_${kind} "")
    endif()
    math(EXPR _units_${kind} "${_units_${kind}} + ${units}")
    list(APPEND _targets_${kind} ${t})
    set(_moc_${t} ${has_moc})
  endforeach()

  foreach(kind IN LISTS kinds)
    # Building a header costs about as much as parsing its headers a dozen
    # times: a kind with fewer sources compiles faster without one.
    if(_units_${kind} LESS QUORVEL_PCH_MIN_SOURCES)
      continue()
    endif()
    _quorvel_pch_host(${kind} "${_mods_${kind}}" host)
    if(DEFINED _opts_${kind})
      set_property(TARGET ${host} APPEND PROPERTY COMPILE_OPTIONS ${_opts_${kind}})
    endif()
    foreach(t IN LISTS _targets_${kind})
      set_target_properties(${t} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${host})
      # ccache preprocesses every source it has not seen: with this the
      # preprocessor names the header instead of expanding all of it again.
      target_compile_options(${t} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
      get_target_property(automoc ${t} AUTOMOC)
      if(automoc AND NOT _moc_${t})
        get_target_property(bin ${t} BINARY_DIR)
        set_source_files_properties(${bin}/${t}_autogen/mocs_compilation.cpp
          TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# Unity builds ----------------------------------------------------------------
# A source's compile is mostly the Qt and standard headers it includes, and on
# a small machine the start-up of the compiler and its cache wrapper is much of
# the rest. Each target's sources are compiled in batches of a few, which read
# those headers once; helpers in anonymous namespaces therefore need names
# distinct within their target. A batch hides a missing include that an earlier
# source of the batch happens to provide: scripts/check-sources compiles each
# batched source on its own. Libraries only: a test program is mostly one
# source.
option(QUORVEL_UNITY "Compile the sources of each library in batches" ON)
set(QUORVEL_UNITY_BATCH 8 CACHE STRING "Sources per batch of a unity build")

# quorvel_compile_alone(<target> <source>...): sources that share the name of
# a file-local helper with another source of the target stay out of its
# batches (a batch would see both definitions).
function(quorvel_compile_alone target)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

function(quorvel_apply_unity_build)
  if(NOT QUORVEL_UNITY)
    return()
  endif()
  _quorvel_targets_in(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(t MATCHES "^quorvel_pch_"
        OR NOT type MATCHES "^(SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx|cc)$")
    list(LENGTH sources units)
    if(units GREATER 1)
      set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUORVEL_UNITY_BATCH})
    endif()
  endforeach()
endfunction()

function(quorvel_apply_build_speedups)
  quorvel_apply_unity_build()
  quorvel_apply_precompiled_headers()
endfunction()

get_property(_quorvel_pch_deferred GLOBAL PROPERTY _quorvel_pch_deferred)
if(NOT _quorvel_pch_deferred)
  set_property(GLOBAL PROPERTY _quorvel_pch_deferred TRUE)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL quorvel_apply_build_speedups)
endif()

# A program's resource bundle is a shared library that nothing calls: its
# static initialiser registers the bundle. quorvel_link_resources keeps it on
# the link line despite --as-needed (Debian's default).
set(CMAKE_LINK_LIBRARY_USING_QUORVEL_KEEP "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_QUORVEL_KEEP_SUPPORTED TRUE)
function(quorvel_link_resources target bundle)
  target_link_libraries(${target} PUBLIC "$<LINK_LIBRARY:QUORVEL_KEEP,${bundle}>")
endfunction()
