// These tests run in a time zone 5 h 45 min east of UTC, set before anything reads the zone, so
// that a file name or text that slips into local time shows up.
#include <cstdlib>
#include <ctime>

namespace {

const bool zoneSet = [] {
    setenv("TZ", "ZER-05:45", 1);
    tzset();
    return true;
}();

} // namespace
