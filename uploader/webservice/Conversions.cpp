/*
 * Converts day-count date-times to epoch milliseconds and back, and UTF-16 text to UTF-8 and back.
 * Both date directions work in whole seconds around the same epoch day, so sub-second parts do not
 * survive a round trip. Text length is counted in bytes, not characters.
 */
#include "webservice/Conversions.h"

#include "platform/core/TimeZoneCatalog.h"

#include <cmath>

namespace {

constexpr long double kUnixEpochDay = 25569.0L; // 1970-01-01 as a TDateTime
constexpr long double kSecondsPerDay = 86400.0L;

// Nearest integer, ties to even (the default rounding mode), in extended precision.
std::int64_t roundedSeconds(long double days) {
    return static_cast<std::int64_t>(std::llrint((days - kUnixEpochDay) * kSecondsPerDay));
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::int64_t dateToEpochMs(const TDateTime& date) {
    // For 25570.75 the fraction goes first, leaving 25570, one day after the epoch: 86400 s, or
    // 86400000 ms.
    return roundedSeconds(std::trunc(static_cast<long double>(date.value()))) * 1000;
}

std::int64_t dateTimeToEpochMs(const TDateTime& dateTime) {
    return roundedSeconds(static_cast<long double>(dateTime.value())) * 1000;
}

TDateTime epochMsToDateTime(const std::int64_t& epochMs) {
    // Integer division drops the remainder toward zero: 1999 gives 1 and -1500 gives -1.
    const std::int64_t seconds = epochMs / 1000;
    return TDateTime(static_cast<double>(static_cast<long double>(seconds) / kSecondsPerDay + kUnixEpochDay));
}

TDateTime utcToLocalDateTime(const TDateTime& utc) {
    return timezonecatalog::utcToLocal(utc);
}

QString utf8ToUnicodeString(const std::string& utf8) {
    const std::size_t end = utf8.find('\0');
    const std::size_t length = end == std::string::npos ? utf8.size() : end;
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(length));
}

std::string unicodeStringToUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string utf8Prefix(const std::string& utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes)
        return utf8;
    std::size_t cut = maxBytes;
    // The early return above guarantees that utf8[cut] exists. If that byte continues a character,
    // cutting there would split it, so the cut moves back to the lead byte: for "aé" (61 C3 A9)
    // and a limit of 2 it ends at 1, leaving "a".
    while (cut > 0 && isContinuationByte(utf8[cut]))
        --cut;
    return utf8.substr(0, cut);
}
