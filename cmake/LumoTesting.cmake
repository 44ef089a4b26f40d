# lm_test(<name> SOURCES ... LIBS ... [LABELS ...] [NETNS])
#
# A GoogleTest executable registered with CTest. LABELS "unit" marks tests the
# sanitizer and 32-bit runs repeat; NETNS marks tests that build their own
# network namespaces (they need root and run serially).
function(lm_test name)
  cmake_parse_arguments(ARG "NETNS" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set(props LABELS "${ARG_LABELS}")
  if(ARG_NETNS)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ${props} TIMEOUT ${ARG_TIMEOUT})
endfunction()
