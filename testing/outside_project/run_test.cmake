# The test Install.OutsideProject: installs the build into a fresh prefix,
# checks what was installed, builds the project of this folder against it
# as a user would (find_package(vrl), CMAKE_PREFIX_PATH) and checks that the
# cents it prints for a bundled example are those of vrl's JSON results, to
# the bit (both are the shortest decimals of the same floats, so the texts
# are equal).
#
# Set by testing/CMakeLists.txt: BUILD (the build folder), WORK (a folder of
# this test's own, emptied first), SOURCE (this folder), VRL (build/vrl),
# VERSION, EXAMPLE (a vrl.dat), TUNE and MAN (ON when vrl-tune and the manual
# pages are built), BINDIR, LIBDIR, INCLUDEDIR, MANDIR (the install folders,
# relative), GENERATOR, CXX, BUILD_TYPE, FLAGS (compile and link flags the
# outside project needs to link this build's library: the sanitizers').
cmake_minimum_required(VERSION 3.25)

# Runs a command; a failure ends the test with the command and its output.
# The standard output goes to the variable named by OUT.
function(run_checked)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUT;WORKING_DIRECTORY" "COMMAND")
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${WORK}")
  endif()
  execute_process(COMMAND ${arg_COMMAND} WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    list(JOIN arg_COMMAND " " shown)
    message(FATAL_ERROR "failed (${status}): ${shown}\n${out}\n${err}")
  endif()
  if(arg_OUT)
    set(${arg_OUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

set(prefix "${WORK}/prefix")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

run_checked(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}")

# What must be there, and what must not: only the evaluation library is
# installed, and the tuner's interface goes with the tuner.
set(expected
  ${BINDIR}/vrl
  ${LIBDIR}/libvrl.a
  ${INCLUDEDIR}/vrl/evaluation.h
  ${INCLUDEDIR}/vrl/description.h
  ${LIBDIR}/cmake/vrl/vrlConfig.cmake
  ${LIBDIR}/cmake/vrl/vrlConfigVersion.cmake
  ${LIBDIR}/cmake/vrl/vrlTargets.cmake)
if(TUNE)
  list(APPEND expected ${BINDIR}/vrl-tune)
endif()
if(MAN)
  list(APPEND expected ${MANDIR}/man1/vrl.1)
  if(TUNE)
    list(APPEND expected ${MANDIR}/man1/vrl-tune.1)
  endif()
endif()
set(missing)
foreach(file IN LISTS expected)
  if(NOT EXISTS "${prefix}/${file}")
    list(APPEND missing ${file})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed into ${prefix}: ${missing}")
endif()
file(GLOB libraries RELATIVE "${prefix}/${LIBDIR}" "${prefix}/${LIBDIR}/*.a")
if(NOT libraries STREQUAL "libvrl.a")
  message(FATAL_ERROR "installed libraries: ${libraries} (expected libvrl.a alone)")
endif()
if(EXISTS "${prefix}/${INCLUDEDIR}/vrl/tune.h")
  message(FATAL_ERROR "vrl/tune.h was installed, but not the tuner that defines it")
endif()
if(MAN)
  file(READ "${prefix}/${MANDIR}/man1/vrl.1" page)
  if(NOT page MATCHES "\\.TH VRL " OR NOT page MATCHES "input")
    message(FATAL_ERROR "vrl.1 is not the manual page of vrl --help:\n${page}")
  endif()
endif()
run_checked(COMMAND "${prefix}/${BINDIR}/vrl" --version OUT version_line)
if(NOT version_line STREQUAL "vrl ${VERSION}\n")
  message(FATAL_ERROR "the installed vrl --version says \"${version_line}\"")
endif()

# The outside project, configured and built against the installation alone.
set(configure "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}/build" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
    "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
if(FLAGS)
  list(APPEND configure "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
endif()
run_checked(COMMAND ${configure})
file(STRINGS "${WORK}/build/CMakeCache.txt" vrl_dir REGEX "^vrl_DIR:")
if(NOT vrl_dir STREQUAL "vrl_DIR:PATH=${prefix}/${LIBDIR}/cmake/vrl")
  message(FATAL_ERROR "the outside project found another vrl: ${vrl_dir}")
endif()
run_checked(COMMAND "${CMAKE_COMMAND}" --build "${WORK}/build")

# The reproducibility flags reach the outside project's own compile.
file(READ "${WORK}/build/compile_commands.json" commands)
string(JSON count LENGTH "${commands}")
set(main_command "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  if(file MATCHES "/main\\.cc$")
    string(JSON main_command GET "${commands}" ${i} command)
  endif()
endforeach()
foreach(flag -ffp-contract=off -fno-fast-math)
  if(NOT main_command MATCHES " ${flag}( |$)")
    message(FATAL_ERROR "vrl::vrl did not bring ${flag} to the outside compile: ${main_command}")
  endif()
endforeach()

# The cents, from the library through the outside program and from vrl's
# JSON results.
run_checked(COMMAND "${WORK}/build/outside_project" "${EXAMPLE}" OUT outside)
run_checked(COMMAND "${VRL}" --input "${EXAMPLE}" --degree 0 --quiet --json - OUT json)
# A note's own keys only (six blanks in), not those of its "described".
string(REGEX MATCHALL "\n      \"degree\": [^,\n]+" degrees "${json}")
string(REGEX MATCHALL "\n      \"cents\": [^,\n]+" cents "${json}")
list(LENGTH degrees notes)
list(LENGTH cents notes_with_cents)
if(notes EQUAL 0 OR NOT notes EQUAL notes_with_cents)
  message(FATAL_ERROR "${notes} degrees and ${notes_with_cents} cents in vrl's JSON:\n${json}")
endif()
set(from_json "")
foreach(degree value IN ZIP_LISTS degrees cents)
  string(STRIP "${degree}" degree)
  string(STRIP "${value}" value)
  string(REPLACE "\"degree\": " "" degree "${degree}")
  string(REPLACE "\"cents\": " "" value "${value}")
  string(APPEND from_json "${degree} ${value}\n")
endforeach()
if(NOT outside STREQUAL from_json)
  string(REPLACE "\n" ";" outside_lines "${outside}")
  string(REPLACE "\n" ";" json_lines "${from_json}")
  foreach(mine theirs IN ZIP_LISTS outside_lines json_lines)
    if(NOT "${mine}" STREQUAL "${theirs}")
      message(NOTICE "outside project \"${mine}\", vrl --json \"${theirs}\"")
    endif()
  endforeach()
  message(FATAL_ERROR "the outside project's cents (degree, cents) differ from vrl's JSON on the lines above")
endif()
message(STATUS "${notes} notes, the same cents from the installed library and from vrl")
