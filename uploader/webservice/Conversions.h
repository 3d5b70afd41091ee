#pragma once

#include "platform/core/DateTime.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

// The one bridge between the program's date-time and UTF-16 text values and the messages' epoch
// milliseconds and UTF-8 texts. No conversion applies a time zone except utcToLocalDateTime.

// Epoch milliseconds of the start of the value's day (the time of day is dropped first).
std::int64_t dateToEpochMs(const TDateTime& date);
// Epoch milliseconds of the value, rounded to the whole second (half to even).
std::int64_t dateTimeToEpochMs(const TDateTime& dateTime);
// The date-time of the whole seconds in the value; milliseconds below a second are dropped.
TDateTime epochMsToDateTime(const std::int64_t& epochMs);
// The same moment as wall-clock time of this computer's zone; the input when that fails.
TDateTime utcToLocalDateTime(const TDateTime& utc);

// Decodes the bytes up to the first zero byte; malformed sequences become U+FFFD.
QString utf8ToUnicodeString(const std::string& utf8);
std::string unicodeStringToUtf8(const QString& text);

// The longest prefix of a UTF-8 text that has at most maxBytes bytes and ends on a character
// boundary.
std::string utf8Prefix(const std::string& utf8, std::size_t maxBytes);
