# Checks that every C++ source of the project is as clang-format writes it
# with the project's .clang-format: a file that is not is named, with the
# first lines clang-format would change.
#
#   cmake -DROOT=<source folder> -DCLANG_FORMAT=<clang-format> -P formatted.cmake
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.cc" "${ROOT}/*.h")
set(faults)
foreach(source IN LISTS sources)
  # Build folders, hidden folders, the fuzz build and the fixture of include
  # faults (no source of the project) are not read.
  if(source MATCHES "^(build[^/]*|\\.[^/]*|fuzz/out|testing/include_arrows_fixture)/" OR source MATCHES "/node_modules/")
    continue()
  endif()
  string(REGEX MATCH "^[^/]+" top "${source}")
  if(EXISTS "${ROOT}/${top}/CMakeCache.txt")
    continue()
  endif()
  execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror "--style=file" "${ROOT}/${source}"
                  RESULT_VARIABLE status ERROR_VARIABLE said OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    string(SUBSTRING "${said}" 0 400 said)
    list(APPEND faults "${source}: not as .clang-format writes it (clang-format -i ${source}):\n${said}")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()
