# Installs the SDK into a fresh prefix and builds the grab sample with nothing but what
# pkg-config says: no source tree, no build tree on the compiler's command line.
# -DBUILD_DIR -DWORK_DIR -DSAMPLE -DPORT_SAMPLE -DCC -DCXX -DPKG_CONFIG -DLIBDIR
cmake_policy(VERSION 3.25)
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

# Every installed header compiles on its own against the prefix alone: a C header in C99 and C11
# and in C++, every other header in the oldest C++ the node map promises (C++11) and in C++17.
# One small project of one object per header and standard, built in parallel.
set(c_headers LmDeviceApi.h LmGevLink.h LmU3vLink.h LmImaging.h LmView.h LmResultCodes.h
              LmPeerLimits.h)
set(alone ${WORK_DIR}/alone)
set(project "cmake_minimum_required(VERSION 3.25)\nproject(HeadersAlone C CXX)\n")
string(APPEND project "add_compile_options(-Wall -Wextra -Werror -pedantic)\n")
set(count 0)
foreach(lib IN LISTS libs)
  run(${PKG_CONFIG} --cflags ${lib})
  string(STRIP "${out}" libFlags)
  file(GLOB_RECURSE headers RELATIVE ${prefix}/include/${lib} ${prefix}/include/${lib}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    set(standards c++11 c++17)
    if(name IN_LIST c_headers)
      list(APPEND standards c99 c11)
    endif()
    foreach(std IN LISTS standards)
      math(EXPR count "${count} + 1")
      if(std MATCHES "^c[0-9]")
        set(unit unit${count}.c)
      else()
        set(unit unit${count}.cpp)
      endif()
      # (a declaration of its own, as a header of macros alone leaves C an empty unit)
      file(WRITE ${alone}/${unit} "#include <${header}>\ntypedef int header_alone;\n")
      string(APPEND project "add_library(unit${count} OBJECT ${unit})  # ${lib}/${header} ${std}\n")
      string(APPEND project "target_compile_options(unit${count} PRIVATE -std=${std} ${libFlags})\n")
    endforeach()
  endforeach()
endforeach()
file(WRITE ${alone}/CMakeLists.txt "${project}")
run(${CMAKE_COMMAND} -S ${alone} -B ${alone}/build -G Ninja -DCMAKE_C_COMPILER=${CC}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
run(${CMAKE_COMMAND} --build ${alone}/build -- -k 0)  # every failing header, not the first
message(STATUS "${count} compiles of installed headers alone")

run(${PKG_CONFIG} --cflags --libs LmDeviceApi)
string(STRIP "${out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++17 ${SAMPLE} ${flags} -o ${WORK_DIR}/GrabSample)
# A program with a node map of its own over the camera's port, in the oldest C++ promised.
run(${CXX} -std=c++11 ${PORT_SAMPLE} ${flags} -o ${WORK_DIR}/NodeMapSample)

# The program finds every SDK library inside the prefix (the program is not run: it would
# look for cameras on this machine's network).
set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
foreach(program GrabSample NodeMapSample)
  run(ldd ${WORK_DIR}/${program})
  if(out MATCHES "not found")
    message(FATAL_ERROR "${program}: unresolved libraries:\n${out}")
  endif()
  foreach(lib IN LISTS libs)
    if(NOT out MATCHES "lib${lib}\\.so\\.[0-9]+ => ${prefix}/")
      message(FATAL_ERROR "${program}: lib${lib} not taken from the prefix:\n${out}")
    endif()
  endforeach()
endforeach()
message(STATUS "SDK installed, every header compiled alone and both samples built against ${prefix}")
