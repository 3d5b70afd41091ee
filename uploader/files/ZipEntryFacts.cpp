/*
 * Turns a time and a name into the date and flag values of a zip entry.
 */
#include "files/ZipEntryFacts.h"

#include <algorithm>

namespace zipentry {

tm_zip localDate(std::time_t moment) {
    tm_zip date{};
    std::tm local{};
    if (!::localtime_r(&moment, &local))
        return date;
    date.tm_sec = unsigned(local.tm_sec);
    date.tm_min = unsigned(local.tm_min);
    date.tm_hour = unsigned(local.tm_hour);
    date.tm_mday = unsigned(local.tm_mday);
    date.tm_mon = unsigned(local.tm_mon);
    // tm counts years from 1900, so 124 becomes 2024; the month stays 0 to 11.
    date.tm_year = unsigned(local.tm_year + 1900);
    return date;
}

unsigned long nameFlags(std::string_view name) {
    const bool ascii =
        std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return ascii ? 0 : utf8NameFlag;
}

} // namespace zipentry
