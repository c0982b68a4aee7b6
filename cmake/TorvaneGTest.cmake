# SPDX-License-Identifier: MIT
# GoogleTest for the test suites: the installed package, or, where none fits the target
# (a cross build), Debian's source package "googletest" (/usr/src/googletest) built along.
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  set(TORVANE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build when no package is found")
  if(NOT EXISTS ${TORVANE_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest not found: install libgtest-dev, or googletest for a cross build")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${TORVANE_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL SYSTEM)
  message(STATUS "GoogleTest: built from ${TORVANE_GTEST_SOURCE_DIR}")
endif()
