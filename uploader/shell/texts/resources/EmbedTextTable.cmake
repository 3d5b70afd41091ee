# Writes OUTPUT, a C++ source whose embeddedTextTable() returns the bytes of INPUT.
# Run at build time: cmake -DINPUT=<table> -DOUTPUT=<source> -P EmbedTextTable.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
if(byte_count EQUAL 0)
  set(bytes "0x00,")
else()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.
#include \"shell/texts/TextTableResource.h\"

namespace {
constexpr unsigned char textTableBytes[] = {
${bytes}
};
} // namespace

std::string_view embeddedTextTable() {
    return std::string_view(reinterpret_cast<const char*>(textTableBytes), ${byte_count});
}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
