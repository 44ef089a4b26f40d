# Third-party packages, found once for the whole tree.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
if(LM_M32)
  # pkg-config finds Debian's i386 packages only, so no folder links a 64-bit library by mistake.
  set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
endif()

if(LM_M32)
  # Debian ships no i386 GoogleTest binaries; build it from its packaged source.
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
    # Newer googletest sources define the GTest:: names themselves.
    foreach(lib gtest gtest_main gmock gmock_main)
      if(NOT TARGET GTest::${lib})
        add_library(GTest::${lib} ALIAS ${lib})
      endif()
    endforeach()
  else()
    message(FATAL_ERROR "googletest source not found (apt-get install googletest)")
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
