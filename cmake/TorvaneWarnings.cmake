# SPDX-License-Identifier: MIT
# Warning flags in each compiler's own spelling; the code is kept free of warnings.
if(MSVC)
  # /utf-8: the sources are UTF-8 and hold non-ASCII string literals.
  add_compile_options(/W4 /utf-8 /permissive- /Zc:__cplusplus)
else()
  add_compile_options(-Wall -Wextra)
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 at -O3 reports false -Wrestrict and -Warray-bounds warnings inside libstdc++'s
  # string and vector code; -O2 is as fast for this program and keeps the build clean.
  string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
endif()

if(MINGW)
  # A program that needs no libstdc++/libgcc DLLs beside it, so it runs from any folder.
  add_link_options(-static-libgcc -static-libstdc++ -static)
endif()
