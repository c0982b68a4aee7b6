# Installing the program and packaging it.
#
# Linux: `cmake --install` puts the program in bin/, its desktop entry and icon under
# share/, and the udev rule that gives the logged-in user the panel's hidraw node under
# lib/udev/rules.d (for the prefix /usr, where the .deb installs, that is the system's own
# rule folder). CPack makes a .deb whose dependencies come from dpkg-shlibdeps.
# Windows: the program with the Qt libraries it needs, and CPack's NSIS installer (see
# docs/windows_build.md).
include(GNUInstallDirs)

if(NOT TARGET torvane)
  return()
endif()

set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
if(WIN32)
  install(TARGETS torvane RUNTIME DESTINATION .)
  if(COMMAND qt_generate_deploy_app_script)
    # Copies the Qt DLLs and plugins the program loads beside it (windeployqt).
    qt_generate_deploy_app_script(TARGET torvane OUTPUT_SCRIPT _torvane_deploy NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT ${_torvane_deploy})
  endif()
elseif(NOT APPLE)
  install(TARGETS torvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${_pkg}/linux/torvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${_pkg}/icons/torvane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  set(TORVANE_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
      "Where the udev rule goes, relative to the prefix or absolute (e.g. /etc/udev/rules.d)")
  install(FILES ${_pkg}/linux/60-torvane-winctrl.rules DESTINATION ${TORVANE_UDEV_RULES_DIR})
endif()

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
  set(CPACK_GENERATOR NSIS)
  set(CPACK_NSIS_DISPLAY_NAME "Torvane Bridge")
  set(CPACK_NSIS_PACKAGE_NAME "Torvane Bridge ${PROJECT_VERSION}")
  set(CPACK_NSIS_INSTALLED_ICON_NAME torvane.exe)
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  # A Start menu entry; the program keeps torvane.ini in the user's folder when installed.
  set(CPACK_NSIS_CREATE_ICONS_EXTRA "CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Torvane Bridge.lnk' '$INSTDIR\\\\torvane.exe'")
  set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete '$SMPROGRAMS\\\\$START_MENU\\\\Torvane Bridge.lnk'")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Torvane Bridge developers <torvane@localhost>")
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The runtime libraries (Qt, hidapi's hidraw backend, libstdc++) from the binary itself.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The uaccess tag is applied by systemd-logind's rules.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "systemd | udev")
endif()
include(CPack)
