# Windows: the program with the Qt libraries it needs, and CPack's NSIS installer (see
# docs/windows_build.md). Included by TorvanePackaging.cmake.
install(TARGETS torvane RUNTIME DESTINATION .)
if(COMMAND qt_generate_deploy_app_script)
  # Copies the Qt DLLs and plugins the program loads beside it (windeployqt).
  qt_generate_deploy_app_script(TARGET torvane OUTPUT_SCRIPT _torvane_deploy NO_UNSUPPORTED_PLATFORM_ERROR)
  install(SCRIPT ${_torvane_deploy})
endif()

set(CPACK_GENERATOR NSIS)
set(CPACK_NSIS_DISPLAY_NAME "Torvane Bridge")
set(CPACK_NSIS_PACKAGE_NAME "Torvane Bridge ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALLED_ICON_NAME torvane.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A Start menu entry; the program keeps torvane.ini in the user's folder when installed.
set(CPACK_NSIS_CREATE_ICONS_EXTRA "CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Torvane Bridge.lnk' '$INSTDIR\\\\torvane.exe'")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete '$SMPROGRAMS\\\\$START_MENU\\\\Torvane Bridge.lnk'")
