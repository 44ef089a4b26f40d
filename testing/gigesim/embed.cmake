# cmake -DIN=<file> -DOUT=<file.cpp> -DSYMBOL=<name> -P embed.cmake
# Writes the bytes of IN as a C++ array so the simulator carries its description.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" body "${body}")
file(WRITE ${OUT}.tmp
  "// Generated from ${IN}; do not edit.\n#include <cstddef>\n#include <cstdint>\n"
  "namespace lm::gigesim {\nextern const uint8_t ${SYMBOL}[] = {\n${body}\n};\n"
  "extern const std::size_t ${SYMBOL}Size = ${size};\n}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
