#pragma once

#include <cstdint>
#include <ctime>
#include <minizip/zip.h>
#include <string_view>

// What the program's archives record of an entry besides its bytes.
namespace zipentry {

// The moment in local time, as an entry's date; zero (unset) when it cannot be converted.
tm_zip localDate(std::time_t moment);

// The general-purpose flag that marks an entry's name as UTF-8.
constexpr unsigned long utf8NameFlag = 0x800;

// The entry's general-purpose flags for its name (UTF-8): marked unless the name is plain ASCII.
unsigned long nameFlags(std::string_view name);

// An entry this long or longer needs the 64-bit size fields.
constexpr std::uint64_t largeEntrySize = 0xffffffffu;

// Whether an entry of this many bytes needs the 64-bit size fields (minizip's zip64 argument).
constexpr int needsZip64(std::uint64_t size) {
    return size >= largeEntrySize ? 1 : 0;
}

} // namespace zipentry
