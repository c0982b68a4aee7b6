# Linux: `cmake --install` puts the program in bin/, its desktop entry and icon under
# share/, and the udev rule that gives the logged-in user the panel's hidraw node under
# lib/udev/rules.d (for the prefix /usr, where the .deb installs, that is the system's own
# rule folder). CPack makes a .deb whose dependencies come from dpkg-shlibdeps.
# Included by TorvanePackaging.cmake.
install(TARGETS torvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_pkg}/linux/torvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_pkg}/icons/torvane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(TORVANE_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Where the udev rule goes, relative to the prefix or absolute (e.g. /etc/udev/rules.d)")
install(FILES ${_pkg}/linux/60-torvane-winctrl.rules DESTINATION ${TORVANE_UDEV_RULES_DIR})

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
