#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

// Split form of a date-time value. Months and days count from 1, hours from 0 to 23.
struct DateTimeFields {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    friend bool operator==(const DateTimeFields&, const DateTimeFields&) = default;
};

// The program's date-time value: days since 1899-12-30 00:00 as a double, the time of day as the
// fraction. Before that day the value is negative and the time of day is the fraction's absolute
// value (-1.25 is 1899-12-29 06:00). It carries no time zone: values are local wall-clock times
// unless a caller says otherwise. Sums and differences are plain arithmetic on the days, so a
// difference is itself a TDateTime span.
class TDateTime {
public:
    static constexpr std::int64_t msPerDay = 86400000;

    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : days_(days) {}

    constexpr double value() const { return days_; }

    // Throws std::invalid_argument for fields out of range (year 1..9999, a real calendar day,
    // hour 0..23, minute and second 0..59, millisecond 0..999).
    static TDateTime encode(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                            int millisecond = 0);
    static std::optional<TDateTime> tryEncode(const DateTimeFields& fields);

    // Rounds to the whole millisecond before splitting, so 10:00:00 never reads back as 09:59:59.999.
    DateTimeFields decode() const;

    // The local wall clock, to the millisecond.
    static TDateTime now();

    // Whole milliseconds since 1899-12-30 00:00 on a continuous scale (also for negative values),
    // rounded to the nearest millisecond. Times are compared through this, never as raw doubles.
    std::int64_t toMilliseconds() const;
    static TDateTime fromMilliseconds(std::int64_t ms);

    // The date at midnight, and the time of day alone (in 0 <= t < 1).
    TDateTime datePart() const;
    TDateTime timePart() const;

    // Conversions take the wall-clock fields as they stand; no zone conversion is applied.
    QDateTime toQDateTime(Qt::TimeSpec timeSpec = Qt::LocalTime) const;
    static TDateTime fromQDateTime(const QDateTime& dateTime);

    // Pattern tokens (case-insensitive): d dd m mm yy yyyy h hh n nn s ss z zzz; m or mm right after
    // an h or hh token (literals in between allowed) is the minute. Text in '...' or "..." and
    // every other character is copied as it stands.
    QString format(const QString& pattern) const;

    // The system locale's short date with a four-digit year, then hh:mm:ss; the reverse accepts
    // that text, or the date alone.
    // Date and time as the user reads them, in the display locale.
    QString toDisplayText() const;
    // The date alone, in the display locale's short format.
    QString toDisplayDateText() const;
    static std::optional<TDateTime> fromDisplayText(const QString& text);

    TDateTime& operator+=(TDateTime span) {
        days_ += span.days_;
        return *this;
    }
    TDateTime& operator-=(TDateTime span) {
        days_ -= span.days_;
        return *this;
    }
    friend TDateTime operator+(TDateTime a, TDateTime b) { return TDateTime(a.days_ + b.days_); }
    friend TDateTime operator-(TDateTime a, TDateTime b) { return TDateTime(a.days_ - b.days_); }
    friend TDateTime operator+(TDateTime a, double days) { return TDateTime(a.days_ + days); }
    friend TDateTime operator-(TDateTime a, double days) { return TDateTime(a.days_ - days); }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.days_ <=> b.days_; }
    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.days_ == b.days_; }

private:
    double days_ = 0.0;
};

// Equal when both fall on the same whole millisecond.
bool sameMillisecond(TDateTime a, TDateTime b);

// The locale that shows dates to the user: the system's when it speaks the interface language
// (its "C" locale counts as English), else the interface language's own, so that a Finnish or
// Swedish window never names months in English. Stored and sent formats never use it.
QLocale displayLocale();
void setDisplayLanguage(QLocale::Language language);
