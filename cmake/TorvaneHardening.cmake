# SPDX-License-Identifier: MIT
# The hardening a distribution expects of an optimised build (Release, RelWithDebInfo):
# fortified libc calls, a stack protector, a position-independent executable and a
# read-only GOT bound at start (-z relro -z now); `hardening-check` and lintian look for
# each. GCC and clang on ELF systems only: the sanitizer and fuzz builds bring their own
# instrumentation (fortified wrappers would hide calls from it), and MinGW's stack
# protector and fortify need a libssp the static Windows program does not carry.
if(MSVC OR MINGW OR APPLE OR TORVANE_SANITIZE OR TORVANE_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(_optimised "$<CONFIG:Release,RelWithDebInfo>")
# _FORTIFY_SOURCE acts only with optimisation; undefined first in case the compiler
# already defines another level.
add_compile_options(
  "$<${_optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
  "$<${_optimised}:-fstack-protector-strong>")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i[3-6]86|aarch64")
  add_compile_options("$<${_optimised}:-fstack-clash-protection>")
endif()
add_link_options("$<${_optimised}:LINKER:-z,relro;LINKER:-z,now>")
