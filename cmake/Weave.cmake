# Helpers that give every subsystem the same shape: a Qt-free core library,
# a Qt ui library, and one GoogleTest executable per library.

set(WEAVE_WARNINGS -Wall -Wextra -Wno-unused-parameter)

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
if(WEAVE_SANITIZE)
  target_compile_options(weave_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(weave_options INTERFACE -fsanitize=address,undefined)
endif()

set(WEAVE_STD_PCH <algorithm> <array> <cstdint> <cstring> <functional> <map> <memory> <optional> <stdexcept> <string> <string_view> <vector>)

# weave_core(<name> SOURCES ... [DEPS ...]) makes <name>_core.
function(weave_core name)
  cmake_parse_arguments(W "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name}_core STATIC ${W_SOURCES})
  target_include_directories(${name}_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name}_core PUBLIC weave_options ${W_DEPS})
  target_precompile_headers(${name}_core PRIVATE ${WEAVE_STD_PCH})
  # Cores hold no Qt type: no moc pass for them.
  set_target_properties(${name}_core PROPERTIES AUTOMOC OFF AUTORCC OFF)
endfunction()

# weave_ui(<name> SOURCES ... [DEPS ...]) makes <name>_ui on Qt 6 Widgets.
function(weave_ui name)
  cmake_parse_arguments(W "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name}_ui STATIC ${W_SOURCES})
  target_include_directories(${name}_ui PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name}_ui PUBLIC weave_options Qt6::Widgets ${W_DEPS})
  target_precompile_headers(${name}_ui PRIVATE ${WEAVE_STD_PCH} <QtWidgets>)
endfunction()

# weave_test(<exe> LABEL core|ui SOURCES ... DEPS ...): one GoogleTest
# executable, each test case a ctest entry so that ctest -j runs them in parallel.
function(weave_test exe)
  cmake_parse_arguments(W "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${exe} ${W_SOURCES})
  target_link_libraries(${exe} PRIVATE weave_options GTest::gtest GTest::gtest_main GTest::gmock ${W_DEPS})
  target_compile_definitions(${exe} PRIVATE
    WEAVE_TEST_DATA_DIR="${WEAVE_TEST_DATA_DIR}"
    WEAVE_SHARED_DATA_DIR="${WEAVE_SHARED_DATA_DIR}"
    WEAVE_RESOURCES_DIR="${WEAVE_RESOURCES_DIR}")
  target_precompile_headers(${exe} PRIVATE ${WEAVE_STD_PCH} <gtest/gtest.h>)
  if(NOT W_LABEL STREQUAL "ui")
    set_target_properties(${exe} PROPERTIES AUTOMOC OFF AUTORCC OFF)
  endif()
  # One variable only: gtest_discover_tests flattens a list of them. The
  # resources folder of the source tree is compiled into the platform layer.
  set(env "WEAVE_TEST=1")
  if(W_LABEL STREQUAL "ui")
    set(env "QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${W_LABEL}" ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
