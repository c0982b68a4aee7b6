# SPDX-License-Identifier: MIT
# Linux: `cmake --install` puts the program in bin/, its desktop entry, icon, AppStream
# metadata, manual page, copyright file and changelog under share/, and the udev rule that
# gives the logged-in user the panel's hidraw node under lib/udev/rules.d (the cache
# variable TORVANE_UDEV_RULES_DIR, defined in src/panel/CMakeLists.txt). CPack makes a .deb
# for the prefix /usr whose dependencies come from dpkg-shlibdeps and whose maintainer
# scripts apply the udev rule to a panel already plugged in. docs/packaging.md says what
# lintian reports and why. Included by TorvanePackaging.cmake.
set(TORVANE_DEB_MAINTAINER "Torvane Bridge developers <developers@torvane.org>" CACHE STRING
    "The .deb's Maintainer field and the changelog's signature: \"Name <address>\"")
set(TORVANE_HOMEPAGE_URL "https://torvane.org" CACHE STRING
    "The project's home page: the .deb's Homepage field and the AppStream screenshots' base URL")
set(TORVANE_METAINFO_ID "org.torvane.bridge")

set(_pkg_out ${CMAKE_BINARY_DIR}/packaging/linux)
file(MAKE_DIRECTORY ${_pkg_out})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
  ${PROJECT_SOURCE_DIR}/docs/licenses/DejaVu-Fonts-LICENSE.txt
  ${_pkg}/linux/torvane.1 ${_pkg}/linux/debian_changelog.sh ${_pkg}/linux/udev_reload.sh
  ${_pkg}/linux/maintainer_script.in ${_pkg}/linux/torvane.metainfo.xml.in)

# Compressed the way Debian wants: the best compression, no name or time stamp inside.
find_program(TORVANE_GZIP gzip REQUIRED)
function(_torvane_gzip from to)
  execute_process(COMMAND ${TORVANE_GZIP} -9 -n -c ${from} OUTPUT_FILE ${to} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "gzip ${from} failed: ${_rc}")
  endif()
endfunction()

# The changelog, from CHANGELOG.md; the newest version's date dates the AppStream release.
execute_process(
  COMMAND sh ${_pkg}/linux/debian_changelog.sh ${PROJECT_SOURCE_DIR}/CHANGELOG.md torvane "${TORVANE_DEB_MAINTAINER}"
  OUTPUT_FILE ${_pkg_out}/changelog RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "packaging/linux/debian_changelog.sh could not read CHANGELOG.md")
endif()
_torvane_gzip(${_pkg_out}/changelog ${_pkg_out}/changelog.gz)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md _release REGEX "^## [^ ]+ \\([0-9-]+\\)" LIMIT_COUNT 1)
string(REGEX REPLACE "^## ([^ ]+) \\(([0-9-]+)\\).*" "\\1;\\2" _release "${_release}")
list(GET _release 0 _release_version)
list(GET _release 1 TORVANE_RELEASE_DATE)
if(NOT _release_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest version is ${_release_version}, the project's ${PROJECT_VERSION}")
endif()

_torvane_gzip(${_pkg}/linux/torvane.1 ${_pkg_out}/torvane.1.gz)

# The machine-readable copyright file: the program under the MIT (Expat) licence from
# LICENSE, and the display font's terms from the font's own copyright file.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _license)
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" _expat "${_license}")
string(STRIP "${_expat}" _expat)
string(REGEX REPLACE "\n\n" "\n.\n" _expat "${_expat}")
string(REGEX REPLACE "\n" "\n " _expat "${_expat}")
file(READ ${PROJECT_SOURCE_DIR}/docs/licenses/DejaVu-Fonts-LICENSE.txt _font)
string(REGEX MATCH "\nFiles: \\*\n(.*)\n\nFiles: debian" _found "${_font}")
if(NOT _found)
  message(FATAL_ERROR "docs/licenses/DejaVu-Fonts-LICENSE.txt: no \"Files: *\" section")
endif()
set(_font_terms "${CMAKE_MATCH_1}")
string(REGEX REPLACE "[ \t]+\n" "\n" _font_terms "${_font_terms}")
file(WRITE ${_pkg_out}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Torvane Bridge
Upstream-Contact: ${TORVANE_DEB_MAINTAINER}
Source: ${TORVANE_HOMEPAGE_URL}

Files: *
Copyright: 2026 The Torvane Bridge developers
License: Expat

Files: src/panel/embedded_font.b64
Comment: The panel's display font, rendered from DejaVu Sans Mono by tools/fontgen
 (see docs/licenses/README.md); renamed as the licence asks.
${_font_terms}

License: Expat
 ${_expat}
")

set(METAINFO_ID ${TORVANE_METAINFO_ID})
configure_file(${_pkg}/linux/torvane.metainfo.xml.in ${_pkg_out}/${TORVANE_METAINFO_ID}.metainfo.xml @ONLY)

file(READ ${_pkg}/linux/udev_reload.sh UDEV_RELOAD)
string(STRIP "${UDEV_RELOAD}" UDEV_RELOAD)
foreach(_script postinst postrm)
  set(SCRIPT ${_script})
  if(_script STREQUAL postinst)
    set(ACTIONS configure)
  else()
    set(ACTIONS "remove|purge")
  endif()
  configure_file(${_pkg}/linux/maintainer_script.in ${_pkg_out}/control/${_script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()

install(TARGETS torvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (CPack's) also drops the compilers' notes in .comment, as Debian's
# own packages are.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/torvane\")
    endif()")
endif()
install(FILES ${_pkg}/linux/torvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_pkg}/icons/torvane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_pkg}/linux/60-torvane-winctrl.rules DESTINATION ${TORVANE_UDEV_RULES_DIR})
install(FILES ${_pkg_out}/${TORVANE_METAINFO_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_pkg_out}/torvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_pkg_out}/copyright ${_pkg_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/torvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TORVANE_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TORVANE_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The extended description in lines under 80 characters (CPack puts the summary first).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Torvane Bridge drives a WINCTRL CDU panel (a USB HID keyboard with a 24x14
character display, five annunciator lights and a backlight) from the PSX
flight simulator, which it reaches over TCP. Keys pressed on the panel become
key events of the simulator's active CDU; the CDU's screen, colours and lights
appear on the panel; scratchpad commands switch the active CDU.

A small window shows the log. The program waits for a supported panel, picks
one by itself and survives unplugging and simulator restarts. A udev rule
gives the user at the computer access to the panel; it is applied to a panel
already plugged in when the package is installed.")
# The runtime libraries (Qt, hidapi's hidraw backend, libstdc++) from the binary itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The uaccess tag is applied by systemd-logind's rules.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "systemd | udev")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_pkg_out}/control/postinst;${_pkg_out}/control/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
