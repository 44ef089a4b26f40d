# lm_sdk_library(<target> OUTPUT_NAME <name> [EXPORTS <file>...] SOURCES ...)
#
# An SDK shared library: everything hidden except the names its export lists allow, and
# internal calls bound inside the library (-Bsymbolic), so that the runtime classes compiled
# into several libraries never resolve to another library's copy.
#
# An export file is either a list (one name or glob pattern a line, "#" comments, "C++:" before
# a pattern over demangled C++ names) or a GNU version script whose "global:" names are taken.
# lm_add_exports() and lm_add_runtime() add more lists later; the version script is generated
# from all of them, and lm_symbol_test() checks the built library against the same names.
function(lm_sdk_library target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "EXPORTS;SOURCES" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${ARG_OUTPUT_NAME}
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
    LM_EXPORT_PATTERNS ""
    LM_EXPORT_CXX_PATTERNS "")
  if(ARG_EXPORTS)
    lm_add_exports(${target} ${ARG_EXPORTS})
  endif()

  set(c "$<TARGET_PROPERTY:${target},LM_EXPORT_PATTERNS>")
  set(cxx "$<TARGET_PROPERTY:${target},LM_EXPORT_CXX_PATTERNS>")
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.version)
  file(GENERATE OUTPUT ${map} CONTENT
"{
$<$<OR:$<BOOL:${c}>,$<BOOL:${cxx}>>:  global:
>$<$<BOOL:${c}>:    $<JOIN:${c},;
    >;
>$<$<BOOL:${cxx}>:    extern \"C++\" {
      $<JOIN:${cxx},;
      >;
    };
>  local: *;
};
")
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${map} -Wl,-Bsymbolic -Wl,--exclude-libs,ALL)
  # clang leaves its sanitizer runtime to the executable, so a sanitized library has undefined
  # references by design there.
  if(NOT (LM_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  target_link_libraries(${target} PRIVATE Threads::Threads)
endfunction()

# _lm_read_exports(<file> <c-out-var> <cxx-out-var>): the names an export file allows.
function(_lm_read_exports file c_var cxx_var)
  file(READ ${file} text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  if(text MATCHES "global:")
    string(REGEX REPLACE "/\\*[^*]*\\*/" "" text "${text}")
    string(REGEX REPLACE "^.*global:" "" text "${text}")
    string(REGEX REPLACE "local:.*$" "" text "${text}")
    # extern "C++" { ... } blocks hold patterns over demangled names
    string(REGEX MATCHALL "extern[ \t\n]*\"C\\+\\+\"[ \t\n]*{[^}]*}" blocks "${text}")
    string(REGEX REPLACE "extern[ \t\n]*\"C\\+\\+\"[ \t\n]*{[^}]*}" "" text "${text}")
    foreach(block IN LISTS blocks)
      string(REGEX REPLACE "^[^{]*{" "" block "${block}")
      string(REPLACE "}" "" block "${block}")
      string(REPLACE "\"" "" block "${block}")
      string(REPLACE "\n" ";" block "${block}")
      foreach(name IN LISTS block)
        string(STRIP "${name}" name)
        if(NOT name STREQUAL "")
          string(APPEND text "\nC++:${name}")
        endif()
      endforeach()
    endforeach()
    string(REGEX REPLACE "[{}]" "" text "${text}")
    string(REPLACE ";" "\n" text "${text}")
  endif()
  string(REPLACE ";" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(c "")
  set(cxx "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    elseif(line MATCHES "^C\\+\\+:(.+)$")
      string(STRIP "${CMAKE_MATCH_1}" name)
      list(APPEND cxx "${name}")
    else()
      list(APPEND c "${line}")
    endif()
  endforeach()
  set(${c_var} "${c}" PARENT_SCOPE)
  set(${cxx_var} "${cxx}" PARENT_SCOPE)
endfunction()

# lm_add_exports(<target> <file>...): allow the names of more export files.
function(lm_add_exports target)
  foreach(file IN LISTS ARGN)
    get_filename_component(file "${file}" ABSOLUTE)
    _lm_read_exports(${file} c cxx)
    set_property(TARGET ${target} APPEND PROPERTY LM_EXPORT_PATTERNS ${c})
    # ld matches quoted names literally and unquoted ones as globs
    foreach(name IN LISTS cxx)
      if(NOT name MATCHES "[*?]")
        set(name "\"${name}\"")
      endif()
      set_property(TARGET ${target} APPEND PROPERTY LM_EXPORT_CXX_PATTERNS "${name}")
    endforeach()
  endforeach()
endfunction()
