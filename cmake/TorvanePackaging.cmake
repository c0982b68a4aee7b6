# SPDX-License-Identifier: MIT
# Installing the program and packaging it: what all systems share, then one file per
# system (TorvanePackagingLinux.cmake, TorvanePackagingWindows.cmake, TorvanePackagingMacos.cmake).
include(GNUInstallDirs)

if(NOT TARGET torvane)
  return()
endif()

set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VENDOR "Torvane Bridge")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bridge between a WINCTRL CDU panel and the PSX flight simulator")
set(CPACK_PACKAGE_DESCRIPTION
    "Drives a WINCTRL CDU panel (USB HID) from the PSX flight simulator: keys become key events of the active CDU, the CDU's screen and lights appear on the panel. A udev rule gives the logged-in user access to the panel.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Torvane Bridge")
set(CPACK_PACKAGE_EXECUTABLES torvane "Torvane Bridge")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/TorvanePackagingWindows.cmake)
elseif(APPLE)
  include(${CMAKE_CURRENT_LIST_DIR}/TorvanePackagingMacos.cmake)
else()
  include(${CMAKE_CURRENT_LIST_DIR}/TorvanePackagingLinux.cmake)
endif()
include(CPack)
