#pragma once

#include <cstdint>

// A boxed integer hung on a grid cell as its row's key (a record's index or id), so sorted rows
// lead back to their records. The grid owns it.
struct TInteger {
    TInteger() = default;
    explicit TInteger(std::int64_t v) : value(v) {}
    std::int64_t value = -1;
};
