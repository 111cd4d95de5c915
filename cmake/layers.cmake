# One target per ranked folder of the library, linked by rank: the link
# graph is the include graph that testing/include_arrows.cmake checks.
#
#   vrl_layer(NAME SOURCES a.cc b.cc [LINKS lower layers...])
#
# makes the object library vrl_NAME of the calling folder's sources, with
# the library's flags (vrl_flags) and the layers below it it uses. The
# archive vrl_lib (libvrl.a, vrl::vrl) is made of every layer's objects;
# the designer's WebAssembly module and the Python module, which compile
# the library's sources again for their own targets, read them from the
# global property VRL_LIBRARY_SOURCES (absolute paths, bottom layer first).
function(vrl_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  set(sources)
  foreach(source IN LISTS arg_SOURCES)
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  endforeach()
  add_library(vrl_${name} OBJECT ${sources})
  target_link_libraries(vrl_${name} PUBLIC vrl_flags)
  foreach(lower IN LISTS arg_LINKS)
    target_link_libraries(vrl_${name} PUBLIC vrl_${lower})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VRL_LIBRARY_SOURCES ${sources})
  set_property(GLOBAL APPEND PROPERTY VRL_LIBRARY_LAYERS vrl_${name})
endfunction()
