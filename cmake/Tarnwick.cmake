# Small helpers shared by the folders' CMakeLists.

# tarnwick_library(<target> DEPS <libs...>)
# One library per source folder; its sources are the .cpp files of the folder
# and of its sub-folders (a folder grouped by concern stays one library).
function(tarnwick_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                              ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT sources MATCHES "\\.cpp")
    # A layer whose folder holds no code yet.
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# tarnwick_test_folder(<folder> DEPS <libs...>)
# One GoogleTest executable per test folder, made of every .cpp in it and its
# sub-folders, registered with CTest; GTEST_FILTER limits what that test runs.
function(tarnwick_test_folder folder)
  cmake_parse_arguments(ARG "" "GTEST_FILTER" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  set(target tarnwick_${folder}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE tarnwick_test_support ${ARG_DEPS})
  if(ARG_GTEST_FILTER)
    add_test(NAME ${folder} COMMAND ${target} --gtest_filter=${ARG_GTEST_FILTER})
  else()
    add_test(NAME ${folder} COMMAND ${target})
  endif()
  set_tests_properties(${folder} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 900)
endfunction()
