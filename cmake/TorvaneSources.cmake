# SPDX-License-Identifier: MIT
# Collects the .cpp files of one folder for this platform: files ending in _win32 are
# built only on Windows, _macos only on macOS, _linux only on Linux, _posix everywhere
# but Windows. Picked up at configure time, so a new file needs no list edit.
function(torvane_collect_sources out_var dir)
  file(GLOB _all CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(_kept)
  foreach(_f IN LISTS _all)
    get_filename_component(_name "${_f}" NAME_WE)
    if(_name MATCHES "_win32$" AND NOT WIN32)
      continue()
    elseif(_name MATCHES "_macos$" AND NOT APPLE)
      continue()
    elseif(_name MATCHES "_linux$" AND NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
      continue()
    elseif(_name MATCHES "_posix$" AND WIN32)
      continue()
    endif()
    list(APPEND _kept "${_f}")
  endforeach()
  set(${out_var} ${_kept} PARENT_SCOPE)
endfunction()

# A GoogleTest executable registered with CTest.
#   torvane_add_test(<name> SOURCES ... LIBS ... [LABELS ...] [ENV ...])
# Nothing is built without BUILD_TESTING. In a cross build each suite is one test run by
# CMAKE_CROSSCOMPILING_EMULATOR (Wine): one emulator start per suite rather than per case;
# a cross build without an emulator (macOS) builds the suites and registers none.
function(torvane_add_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  set(_props)
  set(_quoted_props)
  if(T_LABELS)
    list(APPEND _props LABELS "${T_LABELS}")
    string(APPEND _quoted_props " LABELS [==[${T_LABELS}]==]")
  endif()
  if(T_ENV)
    list(APPEND _props ENVIRONMENT "${T_ENV}")
    string(APPEND _quoted_props " ENVIRONMENT [==[${T_ENV}]==]")
  endif()
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    # Built to show it compiles and links for the target, but nothing here can run it.
  elseif(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 ${_props})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
    # Labels and variables are lists, and a list does not survive gtest_discover_tests'
    # PROPERTIES (a second label would become a property name): set them on the discovered
    # cases from a script that ctest reads after the discovery's own.
    if(_props)
      set(_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
      file(CONFIGURE OUTPUT "${_script}" CONTENT
           "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES @_quoted_props@)\nendif()\n" @ONLY)
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_script}")
    endif()
  endif()
  if("threaded" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY TORVANE_THREADED_TESTS ${name})
  endif()
endfunction()

# A library's include roots: its public headers, under include/<lib>/ in its folder, for
# itself and every user; its own folder, for the private headers beside its .cpp files,
# for itself only. A user sees only the libraries it links, so an include that crosses a
# layer the wrong way does not compile.
function(torvane_include_roots name)
  get_target_property(_type ${name} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endfunction()

# A static library of the given sources, or an interface library while a folder has none yet.
function(torvane_library name)
  if(ARGN)
    add_library(${name} STATIC ${ARGN})
    set(${name}_KIND PUBLIC PARENT_SCOPE)
  else()
    add_library(${name} INTERFACE)
    set(${name}_KIND INTERFACE PARENT_SCOPE)
  endif()
endfunction()
