# SPDX-License-Identifier: MIT
# torvane.exe as Windows users get it: a GUI-subsystem program (no console window) with its
# icon and version resources, and a folder, <build>/windows-app, holding it stripped beside
# exactly the DLLs it loads: Qt Core, Gui and Widgets, the windows platform plugin, the
# Vista style plugin, hidapi and the MinGW runtime. Included from src/app for the torvane
# target. The packages (cmake/TorvanePackagingWindows.cmake) install that folder as it is.

set_target_properties(torvane PROPERTIES WIN32_EXECUTABLE TRUE)

# The icon is drawn from the program's SVG at build time with the host's tools.
find_program(TORVANE_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(TORVANE_ICOTOOL icotool REQUIRED)
set(_svg ${PROJECT_SOURCE_DIR}/packaging/icons/torvane.svg)
set(TORVANE_ICO ${CMAKE_CURRENT_BINARY_DIR}/icon/torvane.ico CACHE INTERNAL "")
add_custom_command(OUTPUT ${TORVANE_ICO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icon
  COMMAND ${CMAKE_COMMAND} -DSVG=${_svg} -DICO=${TORVANE_ICO} -DRSVG=${TORVANE_RSVG_CONVERT}
          -DICOTOOL=${TORVANE_ICOTOOL} -P ${PROJECT_SOURCE_DIR}/cmake/TorvaneWindowsIcon.cmake
  DEPENDS ${_svg} ${PROJECT_SOURCE_DIR}/cmake/TorvaneWindowsIcon.cmake
  COMMENT "Drawing torvane.ico from torvane.svg")
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/torvane.rc.in ${CMAKE_CURRENT_BINARY_DIR}/torvane.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/torvane.rc PROPERTIES OBJECT_DEPENDS ${TORVANE_ICO})
# Listed as a source too, so that the icon is made before the resource compiler needs it.
target_sources(torvane PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/torvane.rc ${TORVANE_ICO})

# The deploy step below knows the MinGW runtime and binutils; other compilers stop here.
if(NOT MINGW)
  return()
endif()

# The DLLs beside the program. Qt's plugins go in the subfolders Qt looks for beside the
# program; the MinGW runtime DLLs are the compiler's own.
set(_dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
set(_platforms $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>)
set(_styles)
if(TARGET Qt6::QWindowsVistaStylePlugin)
  set(_styles $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>)
endif()
if(TARGET hidapi::winapi)
  get_target_property(_hidapi_type hidapi::winapi TYPE)
  if(_hidapi_type STREQUAL "SHARED_LIBRARY")
    list(APPEND _dlls $<TARGET_FILE:hidapi::winapi>)
  endif()
endif()
foreach(_runtime libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_runtime}
                  OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
    # libwinpthread lives in the MinGW root rather than beside the compiler's libraries.
    find_file(_path_${_runtime} ${_runtime} PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH REQUIRED)
    set(_path ${_path_${_runtime}})
  endif()
  list(APPEND _dlls ${_path})
endforeach()

set(TORVANE_WINDOWS_APP_DIR ${CMAKE_BINARY_DIR}/windows-app CACHE INTERNAL "")
get_filename_component(_bin ${CMAKE_CXX_COMPILER} DIRECTORY)
find_program(TORVANE_MINGW_STRIP x86_64-w64-mingw32-strip REQUIRED)
find_program(TORVANE_MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
# The lists travel "|"-separated: a ";" would split the argument in the custom command.
list(JOIN _dlls "|" _dlls_arg)
list(JOIN _platforms "|" _platforms_arg)
list(JOIN _styles "|" _styles_arg)
add_custom_target(torvane_windows_app ALL
  COMMAND ${CMAKE_COMMAND}
          -DAPP_DIR=${TORVANE_WINDOWS_APP_DIR}
          -DEXE=$<TARGET_FILE:torvane>
          "-DDLLS=${_dlls_arg}" "-DPLATFORMS=${_platforms_arg}" "-DSTYLES=${_styles_arg}"
          -DSTRIP=${TORVANE_MINGW_STRIP} -DOBJDUMP=${TORVANE_MINGW_OBJDUMP}
          -P ${PROJECT_SOURCE_DIR}/cmake/TorvaneWindowsDeploy.cmake
  DEPENDS torvane ${PROJECT_SOURCE_DIR}/cmake/TorvaneWindowsDeploy.cmake
  COMMENT "Putting torvane.exe and the DLLs it loads into windows-app/"
  VERBATIM)
