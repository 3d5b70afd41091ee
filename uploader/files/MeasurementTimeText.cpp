/*
 * Converts measurement start times to text and back. Writing decodes the time and appends its
 * fields one by one; reading cuts fields from fixed positions and leaves it to tryEncode to turn
 * down dates that do not exist.
 */
#include "files/MeasurementTimeText.h"

#include "files/NumberReading.h"

namespace {

void appendTwoDigits(std::string& text, int value) {
    // The last % 10 keeps the tens to one digit, so 123 would give "23".
    text += char('0' + value / 10 % 10);
    text += char('0' + value % 10);
}

std::optional<std::int32_t> fieldAt(QStringView text, qsizetype position, qsizetype length) {
    // Positions are 1-based as in the file format, while mid() counts from 0.
    const QStringView part = text.mid(position - 1, length);
    return numberreading::readInt32(std::u16string_view(part.utf16(), std::size_t(part.size())));
}

constexpr qsizetype startTimeLength = 19;

} // namespace

namespace measurementtime {

std::string startTimeText(TDateTime start) {
    const DateTimeFields f = start.decode();
    std::string text;
    appendTwoDigits(text, f.day);
    text += '.';
    appendTwoDigits(text, f.month);
    text += '.';
    text += std::to_string(f.year);
    text += ' ';
    appendTwoDigits(text, f.hour);
    text += ':';
    appendTwoDigits(text, f.minute);
    text += '.';
    appendTwoDigits(text, f.second);
    return text;
}

QString fileNameStamp(TDateTime start) {
    const DateTimeFields f = start.decode();
    std::string text;
    for (const int value : {f.day, f.month}) {
        appendTwoDigits(text, value);
        text += '_';
    }
    // The year goes out in two halves, 2024 as "20" and "24", which pads a year below 1000 to four
    // digits.
    appendTwoDigits(text, f.year / 100);
    appendTwoDigits(text, f.year % 100);
    for (const int value : {f.hour, f.minute, f.second}) {
        text += '_';
        appendTwoDigits(text, value);
    }
    return QString::fromLatin1(text);
}

std::optional<TDateTime> parseStartTime(QStringView text) {
    // Checked first so that each field below is cut at full length; text after the 19th character
    // is ignored.
    if (text.size() < startTimeLength)
        return std::nullopt;
    const auto day = fieldAt(text, 1, 2);
    const auto month = fieldAt(text, 4, 2);
    const auto year = fieldAt(text, 7, 4);
    const auto hour = fieldAt(text, 12, 2);
    const auto minute = fieldAt(text, 15, 2);
    const auto second = fieldAt(text, 18, 2);
    if (!day || !month || !year || !hour || !minute || !second)
        return std::nullopt;
    return TDateTime::tryEncode({*year, *month, *day, *hour, *minute, *second, 0});
}

} // namespace measurementtime
