# SPDX-License-Identifier: MIT
# Draws the program's SVG icon at the sizes Windows shows and packs them into one .ico
# (256 px kept as PNG inside it, the smaller ones as bitmaps). Run at build time:
#   cmake -DSVG=<icon.svg> -DICO=<out.ico> -DRSVG=<rsvg-convert> -DICOTOOL=<icotool> -P TorvaneWindowsIcon.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(_dir ${ICO} DIRECTORY)
set(_pngs)
foreach(size 16 20 24 32 40 48 64 256)
  set(_png ${_dir}/torvane-${size}.png)
  execute_process(COMMAND ${RSVG} -w ${size} -h ${size} -o ${_png} ${SVG} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "rsvg-convert failed at ${size} px")
  endif()
  if(size EQUAL 256)
    list(APPEND _pngs --raw=${_png})
  else()
    list(APPEND _pngs ${_png})
  endif()
endforeach()
execute_process(COMMAND ${ICOTOOL} --create --output=${ICO} ${_pngs} RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "icotool failed")
endif()
