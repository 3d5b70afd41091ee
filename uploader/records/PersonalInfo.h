#pragma once

#include "platform/core/DateTime.h"

#include <QString>
#include <cstdint>
#include <optional>

// A person's optional body values and notes for the service's personal-information call, in the
// order of the message's elements. An absent value is not sent.
struct PersonalInfo {
    std::optional<TDateTime> birthDate;
    std::optional<bool> isMale;
    std::optional<double> height;              // cm
    std::optional<double> weight;              // kg
    std::optional<std::int32_t> activityClass; // tenths: class 7.5 is 75
    std::optional<double> maxHR;               // beats per minute
    std::optional<double> minHR;               // beats per minute
    std::optional<double> maxVO2;
    std::optional<QString> notes;
    std::optional<QString> medication; // no writer of this program sets it
};
