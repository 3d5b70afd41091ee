/*
 * Checks the typed entry and turns it into the records to send. checkEntry is meant to run first:
 * personalDetails converts numbers without testing their ranges again. Both look only at the
 * height and weight fields of the chosen units and share the same parsing helpers, so a text is
 * read the same way when checked and when sent.
 */
#include "accounts/people/PersonEntry.h"

#include "shell/common/TCommon.h"

#include <cmath>

namespace {

constexpr int youngestAge = 8;
constexpr int oldestAge = 110;
constexpr int shortestCm = 100;
constexpr int tallestCm = 250;
constexpr int lightestKg = 35;
constexpr int heaviestKg = 250;
constexpr int lightestLb = 80;
constexpr int heaviestLb = 550;

// The integer a text holds; nothing for other texts and for numbers beyond 64 bits.
std::optional<long long> integerIn(const QString& text) {
    if (!TCommon::isInteger(text))
        return std::nullopt;
    // toLongLong clears ok when the digits do not fit into 64 bits, so such a number counts as no
    // number.
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

bool integerWithin(const QString& text, long long lowest, long long highest) {
    const auto value = integerIn(text);
    return value && *value >= lowest && *value <= highest;
}

std::optional<double> imperialHeightCm(const PersonEntry& entry) {
    const auto feet = integerIn(entry.heightFeet);
    const auto inches = integerIn(entry.heightInch);
    // Both parts are needed. 5 feet 11 inches give 152.4 + 27.94 = 180.34 cm.
    if (!feet || !inches)
        return std::nullopt;
    return double(*feet) * centimetresPerFoot + double(*inches) * centimetresPerInch;
}

std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

MeasurementUnits unitsFromOption(int option) {
    return option == 0 ? MeasurementUnits::Metric : MeasurementUnits::Imperial;
}

std::optional<EntryRefusal> checkEntry(const PersonEntry& entry, TDateTime now) {
    // One of the three is enough to identify a person; all other fields may stay empty.
    if (entry.firstName.isEmpty() && entry.lastName.isEmpty() && entry.email.isEmpty())
        return EntryRefusal{"form_add_user_text17", PersonField::FirstName};
    if (!entry.email.isEmpty() && !TCommon::isValidEmail(entry.email))
        return EntryRefusal{"form_add_user_text19", PersonField::Email};
    if (entry.birthDate) {
        const int age = TCommon::getAge(*entry.birthDate, now);
        // Both limits are allowed: ages 8 and 110 pass, 7 and 111 are refused.
        if (age < youngestAge || age > oldestAge)
            return EntryRefusal{"form_add_user_text18", PersonField::BirthDate};
    }
    if (entry.units == MeasurementUnits::Metric) {
        if (!entry.heightCm.isEmpty() && !integerWithin(entry.heightCm, shortestCm, tallestCm))
            return EntryRefusal{"form_add_user_text21", PersonField::HeightCm};
        if (!entry.weightKg.isEmpty() && !integerWithin(entry.weightKg, lightestKg, heaviestKg))
            return EntryRefusal{"form_add_user_text20", PersonField::WeightKg};
        // Returning here keeps leftover texts in the imperial fields from being checked.
        return std::nullopt;
    }
    // Filling either field makes both required: 6 feet with the inches left empty is refused, so a
    // zero has to be typed.
    if (!entry.heightFeet.isEmpty() || !entry.heightInch.isEmpty()) {
        const auto cm = imperialHeightCm(entry);
        if (!cm)
            return EntryRefusal{"form_add_user_text24", PersonField::HeightFeet};
        // The metric limits apply to the converted value: 3 feet 3 inches are 99.06 cm and
        // refused, 3 feet 4 inches are 101.6 cm and accepted.
        if (*cm < shortestCm || *cm > tallestCm)
            return EntryRefusal{"form_add_user_text23", PersonField::HeightFeet};
    }
    if (!entry.weightPounds.isEmpty() && !integerWithin(entry.weightPounds, lightestLb, heaviestLb))
        return EntryRefusal{"form_add_user_text22", PersonField::WeightPounds};
    return std::nullopt;
}

User newPersonRecord(const PersonEntry& entry) {
    User user;
    // An empty text becomes an absent value, not an empty string.
    user.firstName = nonEmpty(entry.firstName);
    user.lastName = nonEmpty(entry.lastName);
    user.email = nonEmpty(entry.email);
    return user;
}

PersonalInfo personalDetails(const PersonEntry& entry, TDateTime now) {
    PersonalInfo info;
    if (entry.birthDate) {
        info.birthDate = entry.birthDate->datePart();
        // The age is taken at `now`, so the same birth date can give another estimate later. Age
        // 40 gives 210 - 25.92 = 184.08, stored as 184.
        info.maxHR = estimatedMaxHeartRate(TCommon::getAge(*entry.birthDate, now));
    }
    if (entry.gender != Gender::NotSelected)
        info.isMale = entry.gender == Gender::Male;
    if (entry.units == MeasurementUnits::Metric) {
        // An empty field holds no integer, so the height stays absent instead of becoming 0.
        if (const auto cm = integerIn(entry.heightCm))
            info.height = double(*cm);
        if (const auto kg = integerIn(entry.weightKg))
            info.weight = double(*kg);
    } else {
        // The optional is assigned as it is, so missing feet or inches leave the height absent.
        info.height = imperialHeightCm(entry);
        if (const auto lb = integerIn(entry.weightPounds))
            info.weight = double(*lb) * kilogramsPerPound;
    }
    // Sent as tenths in an integer: 7.5 becomes 75. The classes offered are whole or half numbers,
    // so the cast loses nothing.
    if (entry.activityClass)
        info.activityClass = static_cast<std::int32_t>(*entry.activityClass * 10);
    return info;
}

bool hasAnyDetail(const PersonalInfo& info) {
    return info.birthDate || info.isMale || info.height || info.weight || info.activityClass || info.maxHR;
}

int estimatedMaxHeartRate(int age) {
    return static_cast<int>(std::lround(210.0 - 0.648 * age));
}

const std::vector<double>& activityClasses() {
    static const std::vector<double> classes{0, 1, 2, 3, 4, 5, 6, 7, 7.5, 8, 8.5, 9, 9.5, 10};
    return classes;
}

QString cutToCharacters(const QString& text, int maxCharacters) {
    qsizetype end = 0;
    // A surrogate pair advances by 2 units but counts as one character. For a letter, a pair and a
    // letter with a limit of 2, `end` goes 1, 3 and the pair is kept whole. A lone surrogate
    // counts as one character.
    for (int characters = 0; end < text.size() && characters < maxCharacters; ++characters)
        end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
    return text.left(end);
}
