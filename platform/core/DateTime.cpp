/*
 * Converts between a day count with a fraction, calendar fields, whole milliseconds, Qt's types
 * and text. Splitting goes through toMilliseconds, which rounds first and gives a continuous
 * scale; fromDayAndTime turns a day and a time of day back into the signed double. The display
 * functions take their locale from displayLocale, which reads a process-wide language that
 * setDisplayLanguage stores, so a change affects the next call.
 */
#include "platform/core/DateTime.h"

#include <QLocale>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

namespace {

constexpr qint64 julianDayOfZero = 2415019; // 1899-12-30
constexpr double largestDays = 1.0e9;       // far beyond year 9999; keeps the integer maths defined

// Rounds towards minus infinity, where C++ division rounds towards zero: -1 ms divided by a day
// gives day -1, not 0. The remainder the callers compute then lies in 0 to b - 1, also before
// 1899-12-30.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

bool fieldsInRange(const DateTimeFields& f) {
    return f.year >= 1 && f.year <= 9999 && QDate::isValid(f.year, f.month, f.day) && f.hour >= 0 &&
           f.hour <= 23 && f.minute >= 0 && f.minute <= 59 && f.second >= 0 && f.second <= 59 &&
           f.millisecond >= 0 && f.millisecond <= 999;
}

TDateTime fromDayAndTime(std::int64_t day, std::int64_t msOfDay) {
    const double time = double(msOfDay) / double(TDateTime::msPerDay);
    // Before day zero the time is subtracted, so that the fraction's absolute value is the time of
    // day: day -1 with 21600000 ms gives -1.25, not -0.75.
    return TDateTime(day >= 0 ? double(day) + time : double(day) - time);
}

QString padded(int value, int width) {
    return QString::number(value).rightJustified(width, u'0');
}

// Short date of the locale, with the year widened to four digits so that texts read back exactly.
QString displayDateFormat() {
    QString format = displayLocale().dateFormat(QLocale::ShortFormat);
    // The test comes first because replacing yy inside an existing yyyy would double it to eight
    // letters.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

const QString displayTimeFormat = QStringLiteral("HH:mm:ss");

} // namespace

std::optional<TDateTime> TDateTime::tryEncode(const DateTimeFields& f) {
    if (!fieldsInRange(f))
        return std::nullopt;
    // Day numbers are differences of Julian days: 1900-01-01 is 2415021 - 2415019 = 2.
    const std::int64_t day = QDate(f.year, f.month, f.day).toJulianDay() - julianDayOfZero;
    const std::int64_t ms = ((std::int64_t(f.hour) * 60 + f.minute) * 60 + f.second) * 1000 + f.millisecond;
    return fromDayAndTime(day, ms);
}

TDateTime TDateTime::encode(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    const auto value = tryEncode({year, month, day, hour, minute, second, millisecond});
    if (!value)
        throw std::invalid_argument("invalid date or time fields");
    return *value;
}

std::int64_t TDateTime::toMilliseconds() const {
    // NaN and infinities count as day zero, since converting them to an integer is undefined.
    if (!std::isfinite(days_))
        return 0;
    const double days = std::clamp(days_, -largestDays, largestDays);
    const double whole = std::trunc(days);
    const double fraction = std::fabs(days - whole);
    // The fraction is added even when the day is negative: -1.25 gives -86400000 + 21600000 =
    // -64800000. A fraction that rounds up to 86400000 carries into the next day by itself.
    return std::int64_t(whole) * msPerDay + std::llround(fraction * double(msPerDay));
}

TDateTime TDateTime::fromMilliseconds(std::int64_t ms) {
    const std::int64_t day = floorDiv(ms, msPerDay);
    // -64800000 ms floors to day -1 and leaves 21600000 ms, which is -1.25 again.
    return fromDayAndTime(day, ms - day * msPerDay);
}

DateTimeFields TDateTime::decode() const {
    const std::int64_t ms = toMilliseconds();
    const std::int64_t day = floorDiv(ms, msPerDay);
    const std::int64_t msOfDay = ms - day * msPerDay;
    const QDate date = QDate::fromJulianDay(day + julianDayOfZero);
    DateTimeFields f;
    f.year = date.year();
    f.month = date.month();
    f.day = date.day();
    f.hour = int(msOfDay / 3600000);
    f.minute = int(msOfDay / 60000 % 60);
    f.second = int(msOfDay / 1000 % 60);
    f.millisecond = int(msOfDay % 1000);
    return f;
}

TDateTime TDateTime::datePart() const {
    // Goes through the rounded milliseconds, so a time less than half a millisecond before
    // midnight belongs to the next day, as in decode.
    const std::int64_t day = floorDiv(toMilliseconds(), msPerDay);
    return TDateTime(double(day));
}

TDateTime TDateTime::timePart() const {
    const std::int64_t ms = toMilliseconds();
    return TDateTime(double(ms - floorDiv(ms, msPerDay) * msPerDay) / double(msPerDay));
}

TDateTime TDateTime::now() {
    return fromQDateTime(QDateTime::currentDateTime());
}

QDateTime TDateTime::toQDateTime(Qt::TimeSpec timeSpec) const {
    const DateTimeFields f = decode();
    return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second, f.millisecond), timeSpec);
}

TDateTime TDateTime::fromQDateTime(const QDateTime& dateTime) {
    // An invalid QDateTime becomes the default value, 1899-12-30 00:00, and cannot be told from
    // that moment afterwards.
    if (!dateTime.isValid())
        return TDateTime();
    const std::int64_t day = dateTime.date().toJulianDay() - julianDayOfZero;
    return fromDayAndTime(day, dateTime.time().msecsSinceStartOfDay());
}

QString TDateTime::format(const QString& pattern) const {
    const DateTimeFields f = decode();
    QString out;
    // The last field written. Literals leave it alone, so in "hh:mm" the m still follows an h and
    // means minutes, while in "hh:nn mm" it follows n and means the month.
    QChar lastToken;
    const qsizetype size = pattern.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = pattern[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            // A quote that is never closed runs to the end of the pattern.
            const qsizetype stop = end < 0 ? size : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        QChar token = c.toLower();
        qsizetype run = 1;
        while (i + run < size && pattern[i + run].toLower() == token)
            ++run;
        if (token == u'm' && lastToken == u'h')
            token = u'n';
        switch (token.unicode()) {
        case u'y':
            // One or two letters give two digits, three or more give four: 2024 is 24 or 2024.
            out += run <= 2 ? padded(f.year % 100, 2) : padded(f.year, 4);
            break;
        case u'd':
        case u'm':
        case u'h':
        case u'n':
        case u's': {
            // Longer runs are cut to two digits, so ddd prints like dd and never a day name.
            run = std::min<qsizetype>(run, 2);
            const int value = token == u'd'   ? f.day
                              : token == u'm' ? f.month
                              : token == u'h' ? f.hour
                              : token == u'n' ? f.minute
                                              : f.second;
            out += run == 1 ? QString::number(value) : padded(value, 2);
            break;
        }
        case u'z':
            run = run >= 3 ? 3 : 1;
            out += run == 1 ? QString::number(f.millisecond) : padded(f.millisecond, 3);
            break;
        default:
            // Copied from the pattern, not from token, to keep the original case.
            out += pattern.mid(i, run);
            i += run;
            continue;
        }
        lastToken = token;
        i += run;
    }
    return out;
}

QString TDateTime::toDisplayText() const {
    return displayLocale().toString(toQDateTime(), displayDateFormat() + u' ' + displayTimeFormat);
}

QString TDateTime::toDisplayDateText() const {
    return displayLocale().toString(toQDateTime().date(), QLocale::ShortFormat);
}

std::optional<TDateTime> TDateTime::fromDisplayText(const QString& text) {
    const QString trimmed = text.trimmed();
    const QLocale locale = displayLocale();
    // The longer form is tried first; a text with the date alone fails here and is read below as
    // midnight.
    const QDateTime withTime = locale.toDateTime(trimmed, displayDateFormat() + u' ' + displayTimeFormat);
    if (withTime.isValid())
        return fromQDateTime(withTime);
    const QDate date = locale.toDate(trimmed, displayDateFormat());
    if (date.isValid())
        return fromQDateTime(QDateTime(date, QTime(0, 0)));
    return std::nullopt;
}

namespace {

// AnyLanguage means that no language has been set. Relaxed order is enough because no other data
// depends on this value.
std::atomic<int> interfaceLanguage{QLocale::AnyLanguage};

} // namespace

QLocale displayLocale() {
    // A default-constructed QLocale is the application's default locale, the system's unless
    // QLocale::setDefault was called.
    const QLocale system;
    const auto language = static_cast<QLocale::Language>(interfaceLanguage.load(std::memory_order_relaxed));
    const bool systemSpeaksIt =
        system.language() == language || (system.language() == QLocale::C && language == QLocale::English);
    if (language == QLocale::AnyLanguage || systemSpeaksIt)
        return system;
    return QLocale(language);
}

void setDisplayLanguage(QLocale::Language language) {
    interfaceLanguage.store(language, std::memory_order_relaxed);
}

bool sameMillisecond(TDateTime a, TDateTime b) {
    // Compares moments, not doubles: -0.25 and 0.25 both give 21600000 ms and count as the same
    // here, though operator== tells them apart.
    return a.toMilliseconds() == b.toMilliseconds();
}
