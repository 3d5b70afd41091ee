#pragma once

#include "testsupport/EnvScope.h"

#include <ctime>

namespace testsupport {

// Sets the process's time zone through TZ for a scope, then restores it. Linux's C library and Qt
// read TZ; on Windows they take the system's zone, so the tests that need this skip there.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) : tz_("TZ", zone) { resetZone(); }

private:
    static void resetZone() {
#ifdef _WIN32
        _tzset();
#else
        tzset();
#endif
    }
    struct ResetOnExit {
        ~ResetOnExit() { resetZone(); }
    };
    ResetOnExit reset_; // destroyed last, once TZ is restored
    EnvScope tz_;
};

} // namespace testsupport
