# SPDX-License-Identifier: MIT
# macOS: Torvane Bridge.app as a user gets it, in a disk image (cpack -G DragNDrop). The
# installed bundle gets Qt's frameworks and plug-ins and hidapi copied in by Qt's deploy
# script (macdeployqt), then an ad-hoc signature over the whole, since the copies invalidate
# the linker's own. Built and run on a Mac only (docs/macos_build.md); the cross check on
# Linux builds no window and never reaches this file.
# Included by TorvanePackaging.cmake.
install(TARGETS torvane BUNDLE DESTINATION .)

qt_generate_deploy_app_script(TARGET torvane OUTPUT_SCRIPT _torvane_deploy NO_UNSUPPORTED_PLATFORM_ERROR)
install(SCRIPT ${_torvane_deploy})
install(CODE [[
  execute_process(COMMAND codesign --force --deep --sign - "${CMAKE_INSTALL_PREFIX}/Torvane Bridge.app"
                  COMMAND_ERROR_IS_FATAL ANY)
]])

set(CPACK_GENERATOR DragNDrop)
set(CPACK_DMG_VOLUME_NAME "Torvane Bridge")
set(CPACK_PACKAGE_FILE_NAME torvane-${PROJECT_VERSION}-macos-${CMAKE_SYSTEM_PROCESSOR})
# The deploy step and the signature come after CPack's strip would: stripping breaks the seal.
set(CPACK_STRIP_FILES OFF)
