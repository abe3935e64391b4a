# Helpers that give every subsystem the same shape: a Qt-free core library,
# a Qt ui library, and one GoogleTest executable per library.

set(WEAVE_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# A unity batch includes each source into one unit, so GCC takes a source's
# anonymous-namespace test fixtures for a header's and warns of their use.
if(WEAVE_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND WEAVE_WARNINGS -Wno-subobject-linkage)
endif()

add_library(weave_options INTERFACE)
target_compile_options(weave_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:${WEAVE_WARNINGS}>)
if(WEAVE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "WEAVE_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  # Every library gets the coverage the fuzzer steers by, and the sanitizers.
  target_compile_options(weave_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(weave_options INTERFACE -fsanitize=address,undefined)
endif()
# Test programs' own code runs little of the time: unoptimised it compiles in
# far less, while the libraries they test keep the build type's optimisation.
# Targets with the WEAVE_TEST_CODE property (weave_mark_test_code) take it.
set(WEAVE_TEST_OPT -O0 CACHE STRING "Optimisation of the test programs' own sources")
set(weave_test_code $<BOOL:$<TARGET_PROPERTY:WEAVE_TEST_CODE>>)
if(WEAVE_SANITIZE)
  # -O1 for the libraries: the sanitized tests run several times faster than
  # at -O0, and the stacks stay readable.
  target_compile_options(weave_options INTERFACE $<IF:${weave_test_code},${WEAVE_TEST_OPT},-O1>
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(weave_options INTERFACE -fsanitize=address,undefined)
elseif(WEAVE_TEST_OPT)
  target_compile_options(weave_options INTERFACE $<${weave_test_code}:${WEAVE_TEST_OPT}>)
endif()
if(WEAVE_DEBUG_INFO STREQUAL "lines")
  target_compile_options(weave_options INTERFACE -g1)
elseif(WEAVE_DEBUG_INFO STREQUAL "none")
  target_compile_options(weave_options INTERFACE -g0)
endif()

# A faster linker where one is installed: every test executable links the
# same static libraries again.
foreach(ld mold lld)
  find_program(WEAVE_LD_${ld} ld.${ld})
  if(WEAVE_LD_${ld})
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=${ld})
    check_cxx_source_compiles("int main() { return 0; }" WEAVE_LINKS_WITH_${ld})
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(WEAVE_LINKS_WITH_${ld})
      target_link_options(weave_options INTERFACE -fuse-ld=${ld})
      break()
    endif()
  endif()
endforeach()

set(WEAVE_STD_PCH <algorithm> <array> <cstdint> <cstring> <functional> <map> <memory> <optional> <stdexcept> <string> <string_view> <vector>)

# One precompiled header of each kind, made once and reused by every library
# and test of that kind: the Qt one alone took a minute to make per library.
# The hosts carry only the common options, so that no definition of theirs
# leaks into their users through the header.
set(WEAVE_PCH_HOST ${CMAKE_CURRENT_LIST_DIR}/PchHost.cpp)
add_library(weave_pch_std STATIC ${WEAVE_PCH_HOST})
target_link_libraries(weave_pch_std PRIVATE weave_options)
target_precompile_headers(weave_pch_std PRIVATE ${WEAVE_STD_PCH})
set_target_properties(weave_pch_std PROPERTIES AUTOMOC OFF AUTORCC OFF UNITY_BUILD OFF)
if(WEAVE_UI)
  add_library(weave_pch_qt STATIC ${WEAVE_PCH_HOST})
  target_link_libraries(weave_pch_qt PRIVATE weave_options Qt6::Widgets)
  target_precompile_headers(weave_pch_qt PRIVATE ${WEAVE_STD_PCH} <QtWidgets>)
  set_target_properties(weave_pch_qt PROPERTIES AUTOMOC OFF AUTORCC OFF UNITY_BUILD OFF)
endif()
if(WEAVE_TESTS)
  # An executable, so that it is compiled position-independent as the tests are;
  # and test code, so that its header matches the tests' options.
  add_executable(weave_pch_test ${WEAVE_PCH_HOST})
  set_target_properties(weave_pch_test PROPERTIES WEAVE_TEST_CODE ON)
  target_link_libraries(weave_pch_test PRIVATE weave_options GTest::gtest GTest::gtest_main)
  target_precompile_headers(weave_pch_test PRIVATE ${WEAVE_STD_PCH} <gtest/gtest.h>)
  set_target_properties(weave_pch_test PROPERTIES AUTOMOC OFF AUTORCC OFF UNITY_BUILD OFF)
  if(WEAVE_UI)
    # Qt compiles its users with -fPIC, which a header made without it refuses.
    add_executable(weave_pch_uitest ${WEAVE_PCH_HOST})
    set_target_properties(weave_pch_uitest PROPERTIES WEAVE_TEST_CODE ON)
    target_link_libraries(weave_pch_uitest PRIVATE weave_options GTest::gtest GTest::gtest_main Qt6::Widgets)
    target_precompile_headers(weave_pch_uitest PRIVATE ${WEAVE_STD_PCH} <gtest/gtest.h> <QtWidgets>)
    set_target_properties(weave_pch_uitest PROPERTIES AUTOMOC OFF AUTORCC OFF UNITY_BUILD OFF)
  endif()
endif()

# weave_core(<name> SOURCES ... [DEPS ...]) makes <name>_core.
function(weave_core name)
  cmake_parse_arguments(W "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name}_core STATIC ${W_SOURCES})
  target_include_directories(${name}_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name}_core PUBLIC weave_options ${W_DEPS})
  target_precompile_headers(${name}_core REUSE_FROM weave_pch_std)
  # Cores hold no Qt type: no moc pass for them.
  set_target_properties(${name}_core PROPERTIES AUTOMOC OFF AUTORCC OFF)
endfunction()

# weave_ui(<name> SOURCES ... [DEPS ...]) makes <name>_ui on Qt 6 Widgets.
function(weave_ui name)
  cmake_parse_arguments(W "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name}_ui STATIC ${W_SOURCES})
  target_include_directories(${name}_ui PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name}_ui PUBLIC weave_options Qt6::Widgets ${W_DEPS})
  target_precompile_headers(${name}_ui REUSE_FROM weave_pch_qt)
endfunction()

# weave_test(<exe> LABEL core|ui SOURCES ... DEPS ... [GL_TESTS <gtest filter>]):
# one GoogleTest executable, each test case a ctest entry so that ctest -j
# runs them in parallel. The GL_TESTS draw with OpenGL: where xvfb-run is
# found they run only under Xvfb (weave_xvfb_gl_test), never skipped offscreen.
function(weave_test exe)
  cmake_parse_arguments(W "" "LABEL;GL_TESTS" "SOURCES;DEPS" ${ARGN})
  add_executable(${exe} ${W_SOURCES})
  target_link_libraries(${exe} PRIVATE weave_options GTest::gtest GTest::gtest_main GTest::gmock ${W_DEPS})
  target_compile_definitions(${exe} PRIVATE
    WEAVE_TEST_DATA_DIR="${WEAVE_TEST_DATA_DIR}"
    WEAVE_SHARED_DATA_DIR="${WEAVE_SHARED_DATA_DIR}"
    WEAVE_RESOURCES_DIR="${WEAVE_RESOURCES_DIR}")
  if(W_LABEL STREQUAL "ui")
    target_precompile_headers(${exe} REUSE_FROM weave_pch_uitest)
  else()
    target_precompile_headers(${exe} REUSE_FROM weave_pch_test)
  endif()
  if(NOT W_LABEL STREQUAL "ui")
    set_target_properties(${exe} PROPERTIES AUTOMOC OFF AUTORCC OFF)
  endif()
  # One variable only: gtest_discover_tests flattens a list of them. The
  # resources folder of the source tree is compiled into the platform layer.
  set(env "WEAVE_TEST=1")
  if(W_LABEL STREQUAL "ui")
    set(env "QT_QPA_PLATFORM=offscreen")
  endif()
  set(filter "")
  if(W_GL_TESTS)
    find_program(WEAVE_XVFB_RUN xvfb-run)
    if(WEAVE_XVFB_RUN)
      set(filter TEST_FILTER "-${W_GL_TESTS}")
    endif()
  endif()
  # Parameters named by the test keep their names; gtest's printed value
  # holds addresses, which would name the test anew in every run (and spoil
  # ctest's record of test times and failures).
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    ${filter}
    PROPERTIES LABELS "${W_LABEL}" ENVIRONMENT "${env}" TIMEOUT 300)
  # The whole program once in one process as well, so that state one test
  # leaves behind (a program-wide table, a dead window) shows in the next.
  # Its own label: the usual runs, by core and ui, leave it out. A failing
  # run keeps its output under artifacts/one-process/. It writes the same
  # kept files as the program's single tests: in a run of both it starts
  # after them, never beside them. Their names are known only once ctest has
  # listed them, so the test is added by a file ctest reads after that list.
  set(one_filter "")
  if(filter)
    set(one_filter "[=[--gtest_filter=-${W_GL_TESTS}]=]")
  endif()
  set(one_file "${CMAKE_CURRENT_BINARY_DIR}/${exe}_one_process.cmake")
  set(after "$<TARGET_PROPERTY:${exe},WEAVE_RUN_BEFORE_ONE_PROCESS>")
  set(after "$<$<BOOL:${after}>:;${after}>")
  file(GENERATE OUTPUT "${one_file}" CONTENT
"add_test([=[${exe}.InOneProcess]=] [=[${CMAKE_SOURCE_DIR}/tests/support/one-process.sh]=] [=[${CMAKE_BINARY_DIR}/artifacts/one-process]=] [=[$<TARGET_FILE:${exe}>]=] ${one_filter})
set_tests_properties([=[${exe}.InOneProcess]=] PROPERTIES LABELS oneprocess ENVIRONMENT [=[${env}]=] TIMEOUT 1200
  WORKING_DIRECTORY [=[${CMAKE_CURRENT_BINARY_DIR}]=] DEPENDS \"\${${exe}_TESTS}${after}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${one_file}")
endfunction()

# weave_test_costs(<test> <seconds> ...): what the longest tests of this
# folder (the programs' InOneProcess runs among them) take on two cores, the
# longer of the plain and the sanitized run. ctest -j starts the costliest
# first; a clean clone has no record of test times, and the long tests,
# listed late, would run alone at the end. The discovered tests exist only
# once ctest has listed them: the costs come in a file it reads after that.
# Tests made by add_test here run later than that file: they take their
# COST beside their add_test.
function(weave_test_costs)
  set(pairs ${ARGN})
  set(content "")
  while(pairs)
    list(POP_FRONT pairs name seconds)
    string(APPEND content "set_tests_properties([=[${name}]=] PROPERTIES COST ${seconds})\n")
  endwhile()
  set(file "${CMAKE_CURRENT_BINARY_DIR}/test_costs.cmake")
  file(WRITE "${file}" "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# weave_mark_test_code(<dir>): every executable made in <dir> and below, but
# the libFuzzer programs, is test code (tests, fuzz replays, screenshot tools)
# and takes WEAVE_TEST_OPT.
function(weave_mark_test_code dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    # libFuzzer programs search better optimised.
    get_target_property(link ${t} LINK_OPTIONS)
    if(type STREQUAL "EXECUTABLE" AND NOT link MATCHES "fuzzer")
      set_target_properties(${t} PROPERTIES WEAVE_TEST_CODE ON)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    weave_mark_test_code(${sub})
  endforeach()
endfunction()

# weave_xvfb_gl_test(<name> <exe> <screen> <gtest filter>): the tests of the
# filter again under an Xvfb of their own with Mesa's software renderer, on
# the X11 platform, where drawing with OpenGL needs a display. Two
# "xvfb-run -a" started at once can pick the same display: one at a time in
# this folder, and a display number of its own against other folders.
function(weave_xvfb_gl_test name exe screen filter)
  find_program(WEAVE_XVFB_RUN xvfb-run)
  if(NOT WEAVE_XVFB_RUN)
    return()
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/support/xvfb-test.sh ${screen} $<TARGET_FILE:${exe}> --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES LABELS ui TIMEOUT 300 RESOURCE_LOCK xvfb
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;WEAVE_REQUIRE_OPENGL=1;LIBGL_ALWAYS_SOFTWARE=1")
  set_property(TARGET ${exe} APPEND PROPERTY WEAVE_RUN_BEFORE_ONE_PROCESS ${name})
endfunction()
