#pragma once

#include "records/PersonalInfo.h"
#include "platform/core/DateTime.h"
#include "webservice/ServerRecords.h"

#include <QString>
#include <optional>
#include <vector>

// What the add-person dialog collects, its checks and what it sends: the new person's names, and
// the optional details with heights and weights converted to centimetres and kilograms.

enum class MeasurementUnits { Metric, Imperial };
enum class Gender { NotSelected, Male, Female };

// Where the user is sent to mend a refused entry; BirthDate means the date dialog opens again.
enum class PersonField { FirstName, Email, BirthDate, HeightCm, WeightKg, HeightFeet, WeightPounds };

// The edits as typed; numbers are texts because a refused text is part of what is checked.
struct PersonEntry {
    MeasurementUnits units = MeasurementUnits::Metric;
    QString firstName;
    QString lastName;
    QString email;
    std::optional<TDateTime> birthDate;
    Gender gender = Gender::NotSelected;
    std::optional<double> activityClass;
    QString heightCm;
    QString weightKg;
    QString heightFeet;
    QString heightInch;
    QString weightPounds;
};

struct EntryRefusal {
    const char* messageId;
    PersonField focus;
};

// The units option: 0 is metric, anything else imperial.
MeasurementUnits unitsFromOption(int option);

// The first refused field in the dialog's order, or nothing when the entry may be sent.
std::optional<EntryRefusal> checkEntry(const PersonEntry& entry, TDateTime now);

// The person to create: the non-empty names and e-mail, no id.
User newPersonRecord(const PersonEntry& entry);

// The details of a checked entry; only what was given (and the estimated maximum heart rate
// when there is a birth date).
PersonalInfo personalDetails(const PersonEntry& entry, TDateTime now);
bool hasAnyDetail(const PersonalInfo& info);

// 210 - 0.648 x age, to the nearest beat.
int estimatedMaxHeartRate(int age);

constexpr double centimetresPerFoot = 30.48;
constexpr double centimetresPerInch = 2.54;
constexpr double kilogramsPerPound = 0.45359237;

// The activity classes offered, in order.
const std::vector<double>& activityClasses();

// At most maxCharacters characters of the text; a character outside the basic plane is kept or
// dropped whole, never split.
QString cutToCharacters(const QString& text, int maxCharacters);

// The edits' limits in characters.
constexpr int firstNameLimit = 80;
constexpr int lastNameLimit = 100;
constexpr int emailLimit = 500;
