# The installable SDK: the six shared libraries with their SONAMEs, their public headers in a
# folder per library under include/, and a pkg-config file per library. Test seams, test
# libraries and internal headers stay in the build tree.
include(GNUInstallDirs)

set(LM_SDK_SOVERSION ${PROJECT_VERSION_MAJOR})

# lm_install_sdk_library(<target> DESCRIPTION <text> [HEADERS <file>...]
#                        [HEADER_DIRS <dir>...] [REQUIRES <pc-module>...])
#
# Gives the library its version and SONAME, installs it with a run path to its own folder (so
# that the SDK's libraries find each other wherever the prefix lands) and its headers into
# include/<library>, and writes <library>.pc with that folder as the only include path.
function(lm_install_sdk_library target)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "HEADERS;HEADER_DIRS;REQUIRES" ${ARGN})
  get_target_property(name ${target} OUTPUT_NAME)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${LM_SDK_SOVERSION}
    INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sdk NAMELINK_COMPONENT sdk)
  set(headerDir ${CMAKE_INSTALL_INCLUDEDIR}/${name})
  if(ARG_HEADERS)
    install(FILES ${ARG_HEADERS} DESTINATION ${headerDir} COMPONENT sdk)
  endif()
  foreach(dir IN LISTS ARG_HEADER_DIRS)
    install(DIRECTORY ${dir} DESTINATION ${headerDir} COMPONENT sdk FILES_MATCHING PATTERN "*.h")
  endforeach()

  list(JOIN ARG_REQUIRES " " requires)
  set(pc ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc)
  # The prefix is taken from the .pc file's own place, so a tree copied elsewhere still works.
  file(RELATIVE_PATH up ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" up "${up}")
  file(WRITE ${pc}
"prefix=\${pcfiledir}/${up}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: ${name}
Description: ${ARG_DESCRIPTION}
Version: ${PROJECT_VERSION}
Requires: ${requires}
Cflags: -I\${includedir}/${name}
Libs: -L\${libdir} -l${name}
")
  install(FILES ${pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT sdk)
endfunction()

if(LM_M32)
  return()  # the 32-bit build checks records only; it builds no complete SDK
endif()

lm_install_sdk_library(LmGenApi
  DESCRIPTION "Lumo GenICam node-map engine"
  HEADERS ${PROJECT_SOURCE_DIR}/genapi/include/GenICam.h
          ${PROJECT_SOURCE_DIR}/runtime/include/LmPeerLimits.h
  HEADER_DIRS ${PROJECT_SOURCE_DIR}/genapi/include/GenApi)
lm_install_sdk_library(LmGevLink
  DESCRIPTION "Lumo GigE Vision transport"
  HEADERS ${PROJECT_SOURCE_DIR}/gev/include/LmGevLink.h)
lm_install_sdk_library(LmU3vLink
  DESCRIPTION "Lumo USB3 Vision transport"
  HEADERS ${PROJECT_SOURCE_DIR}/u3v/include/LmU3vLink.h)
lm_install_sdk_library(LmImaging
  DESCRIPTION "Lumo pixel-format conversion, demosaicing, BMP and JPEG"
  HEADERS ${PROJECT_SOURCE_DIR}/imaging/include/LmImaging.h)
lm_install_sdk_library(LmView
  DESCRIPTION "Lumo OpenGL live view in X11 windows"
  HEADERS ${PROJECT_SOURCE_DIR}/render/include/LmView.h)
lm_install_sdk_library(LmDeviceApi
  DESCRIPTION "Lumo camera control: enumerate, open, configure, grab, convert, save, display"
  HEADERS ${PROJECT_SOURCE_DIR}/camctrl/include/LmDeviceApi.h
          ${PROJECT_SOURCE_DIR}/camctrl/include/LmCamCtrl.h
          ${PROJECT_SOURCE_DIR}/camctrl/include/CTransportLayer.h
          ${PROJECT_SOURCE_DIR}/runtime/include/LmResultCodes.h
  REQUIRES LmGenApi)

# The install test: a temporary prefix, every installed header compiled alone, then the two
# samples built with pkg-config alone.
find_program(LM_PKG_CONFIG NAMES pkg-config)
if(LM_PKG_CONFIG AND NOT LM_SANITIZE AND NOT LM_FUZZ)
  add_test(NAME sdk_install
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/sdk_install_test
            -DSAMPLE=${PROJECT_SOURCE_DIR}/camctrl/samples/GrabSample.cpp
            -DPORT_SAMPLE=${PROJECT_SOURCE_DIR}/camctrl/samples/NodeMapSample.cpp
            -DCC=${CMAKE_C_COMPILER} -DCXX=${CMAKE_CXX_COMPILER}
            -DPKG_CONFIG=${LM_PKG_CONFIG} -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/LumoInstallTest.cmake)
  set_tests_properties(sdk_install PROPERTIES LABELS install TIMEOUT 300)
endif()
