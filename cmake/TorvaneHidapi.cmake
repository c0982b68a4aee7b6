# SPDX-License-Identifier: MIT
# hidapi for the panel layer, as the interface library torvane_hidapi.
#
# hidapi's own CMake package comes first where it is installed (Windows and macOS builds of
# hidapi, or a cross prefix); otherwise pkg-config: "hidapi-hidraw" on Linux (the kernel's
# hidraw backend, which sees every HID interface), plain "hidapi" elsewhere.
add_library(torvane_hidapi INTERFACE)

find_package(hidapi CONFIG QUIET)
if(hidapi_FOUND)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND TARGET hidapi::hidraw)
    set(_hidapi_target hidapi::hidraw)
  else()
    set(_hidapi_target hidapi::hidapi)
  endif()
  target_link_libraries(torvane_hidapi INTERFACE ${_hidapi_target})
  get_target_property(HIDAPI_INCLUDE_DIRS ${_hidapi_target} INTERFACE_INCLUDE_DIRECTORIES)
  message(STATUS "hidapi: CMake package ${hidapi_DIR} (${_hidapi_target})")
else()
  if(NOT PKG_CONFIG_FOUND)
    message(FATAL_ERROR "hidapi: neither its CMake package nor pkg-config was found; "
                        "install hidapi (Debian: libhidapi-dev) or set hidapi_DIR")
  endif()
  # The module names stand literally: scripts/setup_check.sh reads them.
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(_hidapi_module hidapi-hidraw)
    pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET hidapi-hidraw)
  else()
    set(_hidapi_module hidapi)
    pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET hidapi)
  endif()
  target_link_libraries(torvane_hidapi INTERFACE PkgConfig::HIDAPI)
  message(STATUS "hidapi: pkg-config module ${_hidapi_module} ${HIDAPI_VERSION}")
endif()
