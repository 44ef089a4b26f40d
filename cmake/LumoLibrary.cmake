# lm_sdk_library(<target> OUTPUT_NAME <name> EXPORTS <version-script> SOURCES ...)
#
# An SDK shared library: everything hidden except what the version script lists,
# and internal calls bound inside the library (-Bsymbolic), so that the runtime
# classes compiled into several libraries never resolve to another library's copy.
function(lm_sdk_library target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;EXPORTS" "SOURCES" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${ARG_OUTPUT_NAME}
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  if(ARG_EXPORTS)
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${ARG_EXPORTS} -Wl,-Bsymbolic -Wl,--exclude-libs,ALL -Wl,--no-undefined)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ARG_EXPORTS})
  endif()
  target_link_libraries(${target} PRIVATE Threads::Threads)
endfunction()
