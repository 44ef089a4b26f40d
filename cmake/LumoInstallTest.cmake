# Installs the SDK into a fresh prefix and builds the grab sample with nothing but what
# pkg-config says: no source tree, no build tree on the compiler's command line.
# -DBUILD_DIR -DWORK_DIR -DSAMPLE -DCXX -DPKG_CONFIG -DLIBDIR
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}\nfailed (${rc}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component sdk)

set(libs LmGenApi LmGevLink LmU3vLink LmImaging LmView LmDeviceApi)
foreach(lib IN LISTS libs)
  if(NOT EXISTS ${prefix}/${LIBDIR}/pkgconfig/${lib}.pc)
    message(FATAL_ERROR "no ${lib}.pc")
  endif()
  if(NOT IS_DIRECTORY ${prefix}/include/${lib})
    message(FATAL_ERROR "no header folder for ${lib}")
  endif()
  # The link name, the SONAME link and the versioned file, nothing else of that name.
  file(GLOB files RELATIVE ${prefix}/${LIBDIR} ${prefix}/${LIBDIR}/lib${lib}.so*)
  list(LENGTH files count)
  if(NOT count EQUAL 3)
    message(FATAL_ERROR "lib${lib}: expected .so, .so.N and .so.N.N.N, found ${files}")
  endif()
  run(objdump -p ${prefix}/${LIBDIR}/lib${lib}.so)
  if(NOT out MATCHES "SONAME +lib${lib}\\.so\\.[0-9]+\n")
    message(FATAL_ERROR "lib${lib} has no versioned SONAME")
  endif()
endforeach()

# Only the six libraries, and no test seam in them or among the headers.
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
foreach(f IN LISTS installed)
  if(f MATCHES "Test|test|Internal")
    message(FATAL_ERROR "test or internal file installed: ${f}")
  endif()
  if(f MATCHES "^${LIBDIR}/lib" AND NOT f MATCHES "^${LIBDIR}/lib(LmGenApi|LmGevLink|LmU3vLink|LmImaging|LmView|LmDeviceApi)\\.so")
    message(FATAL_ERROR "unexpected library installed: ${f}")
  endif()
endforeach()
run(nm -D --defined-only ${prefix}/${LIBDIR}/libLmU3vLink.so)
if(out MATCHES "TestSetUsbBackend")
  message(FATAL_ERROR "the USB3 library exports its test seam")
endif()

# pkg-config sees the prefix only.
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/${LIBDIR}/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
run(${PKG_CONFIG} --cflags --libs LmDeviceApi)
string(STRIP "${out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++17 ${SAMPLE} ${flags} -o ${WORK_DIR}/GrabSample)

# The program finds every SDK library inside the prefix (the program is not run: it would
# look for cameras on this machine's network).
set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
run(ldd ${WORK_DIR}/GrabSample)
if(out MATCHES "not found")
  message(FATAL_ERROR "unresolved libraries:\n${out}")
endif()
foreach(lib IN LISTS libs)
  if(NOT out MATCHES "lib${lib}\\.so\\.[0-9]+ => ${prefix}/")
    message(FATAL_ERROR "lib${lib} not taken from the prefix:\n${out}")
  endif()
endforeach()
message(STATUS "SDK installed and the grab sample built against ${prefix}")
