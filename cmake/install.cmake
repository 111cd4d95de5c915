# What `cmake --install build --prefix P` puts in place:
#   P/bin/vrl, P/bin/vrl-finger, P/bin/vrl-tune, P/bin/vrl-listen (when built)
#   P/share/man/man1/vrl.1, vrl-finger.1, vrl-tune.1, vrl-listen.1
#                                       manual pages made from --help by
#                                       help2man, when it is found
#   P/lib/libvrl.a                      the evaluation library (vrl_lib)
#   P/include/vrl/*.h                   its public headers
#   P/lib/cmake/vrl/                    the package: find_package(vrl) gives
#                                       the target vrl::vrl
# Only the evaluation library is installed. The tuner, the renderers and
# what the programs share are parts of the programs; the tuner's interface
# (tuner/tune.h) lives with the tuner, outside include/.
include(CMakePackageConfigHelpers)

set(vrl_installed_programs vrl vrl-finger)
if(VRL_BUILD_TUNE)
  list(APPEND vrl_installed_programs vrl-tune)
endif()
if(VRL_BUILD_LISTEN)
  list(APPEND vrl_installed_programs vrl-listen)
endif()
install(TARGETS ${vrl_installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# --- Manual pages, one per program, from its --help and --version. They are
# built with the programs (target vrl_man); without help2man the build goes
# on and installs no manual page.
set(vrl_man_name_vrl "predict the pitch of each fingering of a vessel flute")
set(vrl_man_name_vrl-finger "find the fingerings nearest each note of a vessel flute's scale")
set(vrl_man_name_vrl-tune "fit the holes, volume or window of a vessel flute to its scale")
set(vrl_man_name_vrl-listen "measure the notes a vessel flute sounds from recordings, for vrl-tune --measured")
find_program(VRL_HELP2MAN help2man)
set(VRL_MAN_PAGES OFF)
if(NOT VRL_HELP2MAN)
  message(WARNING "help2man was not found: no manual page will be built or installed "
                  "(./install-deps.sh installs it)")
elseif(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(WARNING "cross-compiling: the programs cannot run here, no manual page will be built or installed")
else()
  set(VRL_MAN_PAGES ON)
  set(vrl_man_pages)
  foreach(program IN LISTS vrl_installed_programs)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    # Written beside its name and renamed, so that a failed run leaves no
    # page that looks up to date.
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${VRL_HELP2MAN} --no-info "--name=${vrl_man_name_${program}}" --output=${page}.tmp
              ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${program}>
      COMMAND ${CMAKE_COMMAND} -E rename ${page}.tmp ${page}
      DEPENDS ${program}
      COMMENT "Generating the manual page ${program}.1"
      VERBATIM)
    list(APPEND vrl_man_pages ${page})
  endforeach()
  add_custom_target(vrl_man ALL DEPENDS ${vrl_man_pages})
  install(FILES ${vrl_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# --- The library, its headers and its package.
install(TARGETS vrl_lib EXPORT vrlTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY include/vrl DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")

set(vrl_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vrl)
install(EXPORT vrlTargets NAMESPACE vrl:: DESTINATION ${vrl_package_dir})
configure_package_config_file(cmake/vrlConfig.cmake.in ${CMAKE_BINARY_DIR}/package/vrlConfig.cmake
  INSTALL_DESTINATION ${vrl_package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/vrlConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/vrlConfig.cmake ${CMAKE_BINARY_DIR}/package/vrlConfigVersion.cmake
        DESTINATION ${vrl_package_dir})
