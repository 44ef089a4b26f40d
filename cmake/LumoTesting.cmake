# lm_test(<name> SOURCES ... LIBS ... [LABELS ...] [NETNS] [SERIAL] [LOCK <resource>])
#
# A GoogleTest executable registered with CTest. LABELS "unit" marks tests the
# sanitizer and 32-bit runs repeat; NETNS marks tests that build their own
# network namespaces (they need root). LOCK names a resource (a file beside the
# program, say) that the binary's tests never use two at a time; a NETNS binary's
# cases always take turns (on LOCK, or else on the binary's name), while different
# binaries run side by side, each bed having names and addresses of its own. SERIAL
# runs each case with no other test beside it.
function(lm_test name)
  cmake_parse_arguments(ARG "NETNS;SERIAL" "TIMEOUT;LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(TARGET LmTsanQtLocks)
    # First after the sanitizer's runtime, so the program's calls of Qt's locks reach it first.
    target_link_libraries(${name} PRIVATE "-Wl,--push-state,--no-as-needed" LmTsanQtLocks "-Wl,--pop-state")
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  if(LM_ONLY_UNIT_TESTS AND NOT "unit" IN_LIST ARG_LABELS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
  set(props "")
  if(ARG_NETNS AND NOT ARG_LOCK)
    set(ARG_LOCK ${name})
  endif()
  if(ARG_LOCK)
    list(APPEND props RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ${props} TIMEOUT ${ARG_TIMEOUT})
  # The discovery script splits its property list into single words, so a list of labels given
  # there would turn into stray properties. The labels are set on the discovered tests by a
  # script CTest reads after the discovery's own.
  if(ARG_LABELS)
    set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_script}
      "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
  endif()
endfunction()

# lm_fuzz(<name> SOURCES ... LIBS ... [SECONDS n] [CORPUS <seed folder>])
#
# A libFuzzer target, built only in the clang fuzz configuration (LM_FUZZ) and run
# briefly by CTest with the "fuzz" label. Targets join the lm_fuzzers build target.
# Its seeds are the files in corpus/<name> beside the calling CMakeLists.txt; what the
# run finds goes to a folder in the build tree, never into the seeds.
if(LM_FUZZ AND NOT TARGET lm_fuzzers)
  add_custom_target(lm_fuzzers)
endif()
function(lm_fuzz name)
  if(NOT LM_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SECONDS;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 20)
  endif()
  add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_dependencies(lm_fuzzers ${name})
  set(found ${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus)
  file(MAKE_DIRECTORY ${found})
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  if(ARG_CORPUS)
    set(seeds ${ARG_CORPUS})
  endif()
  if(NOT IS_DIRECTORY ${seeds})
    message(FATAL_ERROR "lm_fuzz(${name}): no seed corpus in ${seeds}")
  endif()
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048 ${found} ${seeds})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

# lm_symbol_test(<target> [<allowed-file>...] [REQUIRE])
#
# A "unit" test that reads the built library's dynamic symbol table and fails on every defined
# export that no allowed name or pattern matches. Without files the target's own export lists
# (lm_sdk_library EXPORTS, lm_add_exports, lm_add_runtime) are the allowed names. REQUIRE also
# fails when a listed name without wildcards is not exported.
function(lm_symbol_test target)
  cmake_parse_arguments(ARG "REQUIRE" "" "" ${ARGN})
  set(allowed ${CMAKE_CURRENT_BINARY_DIR}/${target}.allowed-symbols)
  if(ARG_UNPARSED_ARGUMENTS)
    set(c "")
    set(cxx "")
    foreach(file IN LISTS ARG_UNPARSED_ARGUMENTS)
      get_filename_component(file "${file}" ABSOLUTE)
      _lm_read_exports(${file} fc fcxx)
      list(APPEND c ${fc})
      list(APPEND cxx ${fcxx})
    endforeach()
    list(TRANSFORM cxx PREPEND "C++:")
    list(JOIN c "\n" c)
    list(JOIN cxx "\n" cxx)
    file(GENERATE OUTPUT ${allowed} CONTENT "${c}\n${cxx}\n")
  else()
    file(GENERATE OUTPUT ${allowed} CONTENT
"$<JOIN:$<TARGET_PROPERTY:${target},LM_EXPORT_PATTERNS>,\n>
C++:$<JOIN:$<TARGET_PROPERTY:${target},LM_EXPORT_CXX_PATTERNS>,\nC++:>
")
  endif()
  find_program(LM_NM NAMES nm REQUIRED)
  add_test(NAME ${target}_exports
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> -DALLOWED=${allowed}
            -DNM=${LM_NM} -DREQUIRE=${ARG_REQUIRE}
            -P ${CMAKE_SOURCE_DIR}/cmake/LumoCheckExports.cmake)
  set_tests_properties(${target}_exports PROPERTIES LABELS "unit;symbols" TIMEOUT 60)
endfunction()
