# Small helpers shared by the folders' CMakeLists.

# tarnwick_library(<target> [NO_UNITY] [FOLDERS <folders...>] [EXCLUDE <files...>] DEPS <libs...>)
# One library per source folder; its sources are the .cpp files of the folder
# and of its sub-folders (a folder grouped by concern stays one library).
# FOLDERS (relative to the project) makes one library of several folders;
# EXCLUDE leaves files out (relative to the current folder). NO_UNITY keeps a
# library's files apart under TARNWICK_UNITY, for one whose files still share
# names in their anonymous namespaces.
function(tarnwick_library target)
  cmake_parse_arguments(ARG "NO_UNITY" "" "FOLDERS;EXCLUDE;DEPS" ${ARGN})
  if(NOT ARG_FOLDERS)
    file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(ARG_FOLDERS ${here})
  endif()
  set(sources)
  foreach(folder ${ARG_FOLDERS})
    set(root ${PROJECT_SOURCE_DIR}/${folder})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${root}/*.cpp ${root}/*.h ${root}/*.ui ${root}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT sources MATCHES "\\.cpp")
    # A layer whose folder holds no code yet.
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  tarnwick_precompile_common_headers(${target})
  if(NOT ARG_NO_UNITY)
    tarnwick_batch_files(${target})
  endif()
endfunction()

# tarnwick_batch_files(<target> [TESTS])
# Under TARNWICK_UNITY, compiles a target's files in batches of 16: the
# headers are then parsed once per batch, not once per file. TESTS: test
# files, each keeping its names in a namespace named after the file, so that
# files of one batch do not clash; in a batch GCC takes a test file's
# anonymous types for a header's and warns about every fixture.
function(tarnwick_batch_files target)
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
  if(NOT TARNWICK_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  if(ARG_TESTS)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# tarnwick_shared_precompiled_headers(<target> <group> <headers...>)
# The first target of a group precompiles the headers; the group's others,
# compiled with the same flags, use what it made.
function(tarnwick_shared_precompiled_headers target group)
  get_property(owner GLOBAL PROPERTY tarnwick_pch_owner_${group})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY tarnwick_pch_owner_${group} ${target})
  endif()
endfunction()

# Code that only drives the code under test (test programs, benchmarks) is
# compiled unoptimised under the sanitizers, and AddressSanitizer alone checks
# it: it then builds about four times quicker, while the libraries it drives
# keep their optimisation, their speed and UndefinedBehaviorSanitizer.
function(tarnwick_driving_code target)
  if(TARNWICK_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if(TARNWICK_SANITIZE STREQUAL "address")
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

# Every library reaches Qt's Widgets through the platform layer; parsing these
# headers once per library, not once per file, takes most of the build's time.
function(tarnwick_precompile_common_headers target)
  if(TARNWICK_PCH)
    target_precompile_headers(${target} PRIVATE <QtCore/QObject> <QtCore/QString> <QtGui/QImage> <QtGui/QPainter>
                              <QtWidgets/QWidget> <algorithm> <functional> <map> <memory> <mutex> <string>
                              <vector>)
  endif()
endfunction()

# tarnwick_test_folder(<folder> DEPS <libs...>)
# One GoogleTest executable per test folder, made of every .cpp in it and its
# sub-folders, registered with CTest; GTEST_FILTER limits what that test runs,
# and SHARDS splits it into that many CTest entries.
function(tarnwick_test_folder folder)
  cmake_parse_arguments(ARG "" "GTEST_FILTER;SHARDS" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  set(target tarnwick_${folder}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE tarnwick_test_support ${ARG_DEPS})
  tarnwick_driving_code(${target})
  if(TARNWICK_PCH_TESTS)
    # Most of a test file's compile time is spent in these headers.
    tarnwick_shared_precompiled_headers(${target} tests <gtest/gtest.h> <gmock/gmock.h> <QtWidgets/QApplication>
                                        <QtGui/QPainter> <QtGui/QImage> <algorithm> <filesystem> <map> <memory>
                                        <string> <vector>)
  endif()
  tarnwick_batch_files(${target} TESTS)
  set(command ${target})
  if(ARG_GTEST_FILTER)
    list(APPEND command --gtest_filter=${ARG_GTEST_FILTER})
  endif()
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${folder} COMMAND ${command})
    set_tests_properties(${folder} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 900)
    return()
  endif()
  # A long program runs as several entries, each a share of its tests picked
  # by GoogleTest's own sharding, so that they run side by side and none
  # comes near the time limit under the sanitizers.
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(name ${folder}_${number}_of_${ARG_SHARDS})
    add_test(NAME ${name} COMMAND ${command})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()
