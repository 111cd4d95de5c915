# Whether the Python module is built follows the tests on every configure of
# a build folder, whatever an earlier configure cached, unless
# -DVRL_BUILD_PYTHON says otherwise: the project configured (not built)
# twice in a fresh folder per case, the second configure's python/ folder
# checked for the Python.* tests ctest would run.
#
#   cmake -DSOURCE=<project> -DWORK=<scratch> -DGENERATOR=<generator> -P python_follows_tests.cmake
cmake_minimum_required(VERSION 3.25)

function(configure folder)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${folder} -G ${GENERATOR} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configure ${ARGN} failed (${status}):\n${out}\n${err}")
  endif()
endfunction()

# ON: the configure made the module's target and, the tests being on, its
# Python.* tests; OFF: neither.
function(expect_module case expected folder)
  # The targets of the last configure (a python/ folder left by an earlier
  # one stays on disk).
  file(READ ${folder}/CMakeFiles/TargetDirectories.txt targets)
  set(found OFF)
  if(targets MATCHES "/python/CMakeFiles/vrl_python\\.dir")
    set(found ON)
    # ctest reaches python/ through the top folder's subdirs().
    file(READ ${folder}/CTestTestfile.cmake top)
    file(READ ${folder}/python/CTestTestfile.cmake tests)
    if(NOT top MATCHES "subdirs\\(\"python\"\\)" OR NOT tests MATCHES "add_test\\(\\[=\\[Python\\.tune\\]=\\]")
      message(FATAL_ERROR "${case}: the Python module is built, but ctest runs none of its tests")
    endif()
  endif()
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${case}: the Python module is ${found}, expected ${expected}")
  endif()
  message(STATUS "${case}: Python module ${found}")
endfunction()

set(off -DVRL_BUILD_TESTS=OFF -DVRL_BUILD_TUNE=OFF)
set(on -DVRL_BUILD_TESTS=ON -DVRL_BUILD_TUNE=ON)

# The README's run command, then its test command.
file(REMOVE_RECURSE ${WORK})
configure(${WORK}/readme ${off})
expect_module("tests off" OFF ${WORK}/readme)
configure(${WORK}/readme ${on})
expect_module("tests turned on" ON ${WORK}/readme)
configure(${WORK}/readme ${off})
expect_module("tests turned off again" OFF ${WORK}/readme)

# A choice made on the command line is kept.
configure(${WORK}/chosen ${off} -DVRL_BUILD_PYTHON=OFF)
configure(${WORK}/chosen ${on})
expect_module("turned off by hand, then the tests on" OFF ${WORK}/chosen)
configure(${WORK}/chosen ${on} -DVRL_BUILD_PYTHON=)
expect_module("given back to the tests" ON ${WORK}/chosen)

# A folder an older configure left with the option's default of its day.
configure(${WORK}/older ${off})
file(READ ${WORK}/older/CMakeCache.txt cache)
string(REGEX REPLACE "//Build the Python module[^\n]*\n(//[^\n]*\n)*VRL_BUILD_PYTHON:STRING=[^\n]*\n"
       "//Build the Python module vrl (needs pybind11, Python 3 and numpy)\nVRL_BUILD_PYTHON:BOOL=OFF\n" cache "${cache}")
if(NOT cache MATCHES "VRL_BUILD_PYTHON:BOOL=OFF")
  message(FATAL_ERROR "the cache entry of VRL_BUILD_PYTHON was not found to age it")
endif()
file(WRITE ${WORK}/older/CMakeCache.txt "${cache}")
configure(${WORK}/older ${on})
expect_module("an older folder's cached OFF, then the tests on" ON ${WORK}/older)

file(REMOVE_RECURSE ${WORK})
