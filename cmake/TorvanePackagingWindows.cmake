# SPDX-License-Identifier: MIT
# Windows: what a user downloads. Both hold the folder that the torvane_windows_app target
# makes (cmake/TorvaneWindowsExe.cmake): torvane.exe beside exactly the DLLs it loads.
#  - the portable zip, torvane-<version>-windows-x64.zip (cpack -G ZIP): unpacked anywhere,
#    the program keeps torvane.ini beside itself while that folder can be written;
#  - the installer, torvane-<version>-setup.exe (target torvane_installer, makensis with
#    packaging/windows/torvane.nsi): Program Files\Torvane Bridge, a Start-menu shortcut,
#    an uninstaller registered with Windows; the settings live in %APPDATA%\Torvane.
# Included by TorvanePackaging.cmake.
if(NOT TORVANE_WINDOWS_APP_DIR)
  # A compiler the deploy step does not know (MSVC): the program alone, DLLs to be added.
  install(TARGETS torvane RUNTIME DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  return()
endif()
install(DIRECTORY ${TORVANE_WINDOWS_APP_DIR}/ DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME torvane-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Already stripped by the deploy step, with the MinGW strip.
set(CPACK_STRIP_FILES OFF)

find_program(TORVANE_MAKENSIS makensis)
if(NOT TORVANE_MAKENSIS)
  message(FATAL_ERROR "makensis not found: it makes the installer. Install Debian's nsis "
                      "(bash scripts/setup.sh --windows installs it)")
endif()
set(_setup ${CMAKE_BINARY_DIR}/torvane-${PROJECT_VERSION}-setup.exe)
add_custom_command(OUTPUT ${_setup}
  COMMAND ${TORVANE_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DAPP_DIR=${TORVANE_WINDOWS_APP_DIR}
          -DICON=${TORVANE_ICO} -DOUT=${_setup} ${PROJECT_SOURCE_DIR}/packaging/windows/torvane.nsi
  DEPENDS torvane_windows_app ${PROJECT_SOURCE_DIR}/packaging/windows/torvane.nsi
  COMMENT "Making the installer torvane-${PROJECT_VERSION}-setup.exe")
add_custom_target(torvane_installer DEPENDS ${_setup})
