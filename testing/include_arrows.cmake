# Checks the direction of every #include "..." of the sources: a folder may
# include itself and the folders below it, never one above it or beside it.
# From the bottom up:
#   include/vrl   the public vocabulary; includes only vrl/ headers
#   base          the project's base utilities (errors, trimming, the
#                 shortest decimal, the spreadsheet CSV reader, the threads)
#   textio        the text layer of the description and the report
#   scale, acoustics, modes
#   description
#   engine
#   tuner, fingering, listen
#   render
#   request       the one request path of the programs, the page and Python
#   programs, designer (the page's WebAssembly module)
#   python        the Python module
# testing/, bench/, fuzz/ and every *_test.cc may include anything.
#
#   cmake -DROOT=<source folder> -P include_arrows.cmake
#   cmake -DROOT=<tree> -DEXPECT=<file> -P include_arrows.cmake
#
# The first form fails with the list of the arrows that go the wrong way.
# The second passes when that list is exactly the text of EXPECT (one arrow a
# line), which is how the check of a tree of known faults tests this script.
# A folder of the source root holding .h or .cc files and ranked nowhere is
# a fault too, so that a new folder gets a rank. Build folders (those holding
# a CMakeCache.txt) and hidden folders are not read.
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "include_arrows.cmake: ROOT must name the source folder (got \"${ROOT}\")")
endif()

set(rank_include/vrl 0)
set(rank_base 1)
set(rank_textio 2)
set(rank_scale 3)
set(rank_acoustics 3)
set(rank_modes 3)
set(rank_description 4)
set(rank_engine 5)
set(rank_tuner 6)
set(rank_fingering 6)
set(rank_listen 6)
set(rank_render 7)
set(rank_request 8)
set(rank_programs 9)
set(rank_designer 9)
set(rank_python 10)
set(free_folders testing bench fuzz)

# The ranked folder a path lies in ("include/vrl" or its first component),
# or "" when it lies in none. An included name "vrl/x.h" lies in include/vrl.
function(folder_of path include_side out)
  string(REGEX MATCH "^[^/]+" first "${path}")
  if(include_side AND first STREQUAL "vrl")
    set(first include/vrl)
  elseif(NOT include_side AND first STREQUAL "include")
    string(REGEX MATCH "^include/[^/]+" first "${path}")
  endif()
  set(${out} "${first}" PARENT_SCOPE)
endfunction()

set(faults)
file(GLOB top RELATIVE "${ROOT}" "${ROOT}/*")
list(SORT top)
foreach(entry IN LISTS top)
  if(NOT IS_DIRECTORY "${ROOT}/${entry}" OR entry MATCHES "^\\." OR EXISTS "${ROOT}/${entry}/CMakeCache.txt")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${entry}/*.h" "${ROOT}/${entry}/*.cc")
  list(SORT sources)
  foreach(source IN LISTS sources)
    folder_of("${source}" FALSE from)
    if(from IN_LIST free_folders OR source MATCHES "_test\\.cc$")
      continue()
    endif()
    if(NOT DEFINED rank_${from})
      list(APPEND faults "${source}: the folder ${from} has no rank in testing/include_arrows.cmake")
      continue()
    endif()
    file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
      folder_of("${included}" TRUE to)
      if(to STREQUAL from)
        continue()
      endif()
      if(from STREQUAL "include/vrl")
        list(APPEND faults "${source} includes \"${included}\": include/vrl may include only vrl/ headers")
      elseif(NOT DEFINED rank_${to})
        list(APPEND faults "${source} includes \"${included}\": ${to} is no ranked folder")
      elseif(NOT rank_${to} LESS rank_${from})
        if(rank_${to} EQUAL rank_${from})
          set(why "beside it")
        else()
          set(why "above it")
        endif()
        list(APPEND faults "${source} includes \"${included}\": ${to} lies ${why}")
      endif()
    endforeach()
  endforeach()
endforeach()

list(JOIN faults "\n" found)
if(DEFINED EXPECT)
  file(READ "${EXPECT}" expected)
  string(STRIP "${expected}" expected)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "include_arrows.cmake found\n${found}\ninstead of\n${expected}")
  endif()
  message(STATUS "the expected arrows were found:\n${found}")
elseif(faults)
  message(NOTICE "${found}")
  list(LENGTH faults count)
  message(FATAL_ERROR "${count} include(s) above go the wrong way: a folder may include itself and the "
                      "folders below it (ranks in testing/include_arrows.cmake)")
else()
  message(STATUS "every include goes down the layers")
endif()
