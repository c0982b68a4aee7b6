# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: the
# POSIX thread model, which std::thread and std::mutex need). Tests run under Wine.
#
#   cmake -S . -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DTORVANE_WITH_GUI=OFF -DTORVANE_WIN_PREFIX=<prefix holding hidapi built for Windows>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR ${_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triple}-ranlib CACHE FILEPATH "")

# Libraries, headers and CMake packages only from MinGW's own root and from the prefix with
# the Windows builds of the dependencies (scripts/windows_check.sh makes it); never the host's.
set(TORVANE_WIN_PREFIX "" CACHE PATH "Prefix with dependencies built for Windows (hidapi)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TORVANE_WIN_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${TORVANE_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's pkg-config modules describe Linux libraries: never use them here.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${_triple}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

find_program(TORVANE_WINE NAMES wine wine64)
if(NOT TORVANE_WINE)
  message(FATAL_ERROR "wine not found: the test suites run under it. Install Debian's wine and "
                      "wine64 (bash scripts/setup.sh --windows installs them)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${TORVANE_WINE})
