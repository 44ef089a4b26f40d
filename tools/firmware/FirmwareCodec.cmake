# The firmware package codec needs neither Qt nor a camera: it is built and tested in every
# configuration with a 64-bit Nettle, so the sanitizer run and the fuzzer read packages too.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
find_package(ZLIB REQUIRED)

add_library(LmFirmwareCodec STATIC ${CMAKE_CURRENT_LIST_DIR}/FirmwareCodec.cpp)
target_include_directories(LmFirmwareCodec PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(LmFirmwareCodec PUBLIC PkgConfig::NETTLE ZLIB::ZLIB)
if(LM_FUZZ)
  # Coverage and comparisons inside the codec guide the fuzzer into the model table.
  target_compile_options(LmFirmwareCodec PRIVATE -fsanitize=fuzzer-no-link)
endif()

lm_test(FirmwareCodecTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/FirmwareCodecTest.cpp
  LIBS LmFirmwareCodec LABELS unit)
lm_fuzz(firmware_package_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/FirmwarePackageFuzz.cpp
  LIBS LmFirmwareCodec CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/firmware_package_fuzz)
