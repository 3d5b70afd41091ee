// The add-person entry rules, the person id column and the count texts, without a display.
#include "accounts/people/PersonEntry.h"

#include "accounts/people/CountsText.h"
#include "accounts/people/PersonRow.h"

#include <gtest/gtest.h>

namespace {

// The "now" of the checks below. Ages follow from it: someone born on 14 June 2016 turns 8 on this
// very day, someone born a day later is still 7.
const TDateTime reference = TDateTime::encode(2024, 6, 14, 12, 0, 0);

// Smallest entry that passes the checks in either unit system: a first name alone. Cases start
// from it, so a refusal comes from what the case changed.
PersonEntry named(MeasurementUnits units = MeasurementUnits::Metric) {
    PersonEntry entry;
    entry.units = units;
    entry.firstName = QStringLiteral("Aino");
    return entry;
}

// Boundary table for checkEntry, which reports one fault at a time together with the field to
// focus. Where two fields are wrong, as with a bad e-mail and a height of 99, the expected message
// is that of the field checked first.
TEST(PersonEntryChecks, RefuseTheFirstFaultInOrder) {
    struct Case {
        const char* what;
        PersonEntry entry;
        const char* message; // null: accepted
        // Left at the default by the case where nothing identifies the person, which does expect
        // the first name to get the focus. In accepted cases it is not looked at.
        PersonField focus = PersonField::FirstName;
    };
    // Returns a changed copy of the base entry, so no case can influence another. The units are
    // set before the change runs.
    auto with = [](auto change, MeasurementUnits units = MeasurementUnits::Metric) {
        PersonEntry entry = named(units);
        change(entry);
        return entry;
    };
    const auto imperial = MeasurementUnits::Imperial;
    // Pairs of neighbouring values pin each limit from both sides: 99 and 100 cm, 250 and 251 cm,
    // 34 and 35 kg, 550 and 551 lb, ages 7 and 8, 110 and 111. Feet and inches are judged
    // together: 3 ft 3 in is 39 in or 99.06 cm and refused, 3 ft 4 in is 101.6 cm and accepted, 8
    // ft 3 in is 251.46 cm and refused. Inches may exceed 11, since 5 ft 20 in is 203.2 cm. Boxes
    // of the unit system not in use are ignored, whatever they hold.
    const Case cases[] = {
        {"nothing identifies", with([](PersonEntry& e) { e.firstName.clear(); }), "form_add_user_text17"},
        {"only a family name", with([](PersonEntry& e) { e.firstName.clear(), e.lastName = "Öberg"; }),
         nullptr},
        {"only an e-mail", with([](PersonEntry& e) { e.firstName.clear(), e.email = "a@example.org"; }),
         nullptr},
        {"bad e-mail before bad height",
         with([](PersonEntry& e) { e.email = "not an address", e.heightCm = "99"; }), "form_add_user_text19",
         PersonField::Email},
        {"age 7", with([](PersonEntry& e) { e.birthDate = TDateTime::encode(2016, 6, 15); }),
         "form_add_user_text18", PersonField::BirthDate},
        {"age 8", with([](PersonEntry& e) { e.birthDate = TDateTime::encode(2016, 6, 14); }), nullptr},
        {"age 110", with([](PersonEntry& e) { e.birthDate = TDateTime::encode(1914, 6, 14); }), nullptr},
        {"age 111", with([](PersonEntry& e) { e.birthDate = TDateTime::encode(1913, 6, 14); }),
         "form_add_user_text18", PersonField::BirthDate},
        {"born in the future", with([](PersonEntry& e) { e.birthDate = TDateTime::encode(2030, 1, 1); }),
         "form_add_user_text18", PersonField::BirthDate},
        {"height 99 cm", with([](PersonEntry& e) { e.heightCm = "99"; }), "form_add_user_text21",
         PersonField::HeightCm},
        {"height 100 cm", with([](PersonEntry& e) { e.heightCm = "100"; }), nullptr},
        {"height 250 cm", with([](PersonEntry& e) { e.heightCm = "250"; }), nullptr},
        {"height 251 cm", with([](PersonEntry& e) { e.heightCm = "251"; }), "form_add_user_text21",
         PersonField::HeightCm},
        {"height with decimals", with([](PersonEntry& e) { e.heightCm = "180.5"; }), "form_add_user_text21",
         PersonField::HeightCm},
        {"height as words", with([](PersonEntry& e) { e.heightCm = "tall"; }), "form_add_user_text21",
         PersonField::HeightCm},
        {"height beyond 64 bits", with([](PersonEntry& e) { e.heightCm = "99999999999999999999999"; }),
         "form_add_user_text21", PersonField::HeightCm},
        {"weight 34 kg", with([](PersonEntry& e) { e.weightKg = "34"; }), "form_add_user_text20",
         PersonField::WeightKg},
        {"weight 35 kg", with([](PersonEntry& e) { e.weightKg = "35"; }), nullptr},
        {"negative weight", with([](PersonEntry& e) { e.weightKg = "-70"; }), "form_add_user_text20",
         PersonField::WeightKg},
        {"metric ignores imperial boxes", with([](PersonEntry& e) { e.heightFeet = "x"; }), nullptr},
        {"feet without inches", with([](PersonEntry& e) { e.heightFeet = "5"; }, imperial),
         "form_add_user_text24", PersonField::HeightFeet},
        {"inches not a number",
         with([](PersonEntry& e) { e.heightFeet = "5", e.heightInch = "a"; }, imperial),
         "form_add_user_text24", PersonField::HeightFeet},
        {"3 ft 3 in", with([](PersonEntry& e) { e.heightFeet = "3", e.heightInch = "3"; }, imperial),
         "form_add_user_text23", PersonField::HeightFeet},
        {"3 ft 4 in", with([](PersonEntry& e) { e.heightFeet = "3", e.heightInch = "4"; }, imperial),
         nullptr},
        {"5 ft 20 in", with([](PersonEntry& e) { e.heightFeet = "5", e.heightInch = "20"; }, imperial),
         nullptr},
        {"8 ft 3 in", with([](PersonEntry& e) { e.heightFeet = "8", e.heightInch = "3"; }, imperial),
         "form_add_user_text23", PersonField::HeightFeet},
        {"79 lb", with([](PersonEntry& e) { e.weightPounds = "79"; }, imperial), "form_add_user_text22",
         PersonField::WeightPounds},
        {"550 lb", with([](PersonEntry& e) { e.weightPounds = "550"; }, imperial), nullptr},
        {"551 lb", with([](PersonEntry& e) { e.weightPounds = "551"; }, imperial), "form_add_user_text22",
         PersonField::WeightPounds},
        {"imperial ignores metric boxes", with([](PersonEntry& e) { e.weightKg = "1"; }, imperial), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto refusal = checkEntry(c.entry, reference);
        if (!c.message) {
            EXPECT_FALSE(refusal) << refusal->messageId;
            // An accepted case has no refusal to look into, so the comparisons below must be
            // skipped.
            continue;
        }
        // Has to be fatal: the next lines dereference the refusal, which would be undefined on an
        // empty optional.
        ASSERT_TRUE(refusal);
        // Compares the characters; comparing the two pointers would depend on whether equal
        // literals share storage.
        EXPECT_STREQ(refusal->messageId, c.message);
        EXPECT_EQ(refusal->focus, c.focus);
    }
}

// Runs personalDetails on entries that differ from the named one by a single change. A detail that
// was not given must stay an empty optional instead of becoming zero, and hasAnyDetail must then
// report that there is nothing to send.
TEST(PersonEntryDetails, ConvertWhatWasGiven) {
    struct Case {
        const char* what;
        std::function<void(PersonEntry&)> change;
        std::function<void(const PersonalInfo&)> expect;
    };
    const Case cases[] = {
        {"nothing given", [](PersonEntry&) {}, [](const PersonalInfo& i) { EXPECT_FALSE(hasAnyDetail(i)); }},
        {"metric height and weight", [](PersonEntry& e) { e.heightCm = "181", e.weightKg = "72"; },
         [](const PersonalInfo& i) {
             // Comparing an optional with a plain value also fails when the optional is empty, so
             // presence needs no separate check here.
             EXPECT_EQ(i.height, 181.0);
             EXPECT_EQ(i.weight, 72.0);
             // The maximum rate is derived from the birth date, so height and weight alone must
             // not produce one.
             EXPECT_FALSE(i.maxHR);
         }},
        {"5 ft 11 in and 80 lb",
         [](PersonEntry& e) {
             e.units = MeasurementUnits::Imperial;
             e.heightFeet = "5", e.heightInch = "11", e.weightPounds = "80";
         },
         [](const PersonalInfo& i) {
             // 5 ft 11 in gives 152.4 + 27.94 = 180.34 cm, kept with its fraction and not rounded
             // to whole centimetres.
             EXPECT_DOUBLE_EQ(*i.height, 5 * 30.48 + 11 * 2.54);
             // 80 lb × 0.45359237 is 36.28739 kg, within the tolerance of 36.287. A result rounded
             // to 36.3 would fail.
             EXPECT_NEAR(*i.weight, 36.287, 0.0005);
         }},
        {"female, class 9.5", [](PersonEntry& e) { e.gender = Gender::Female, e.activityClass = 9.5; },
         [](const PersonalInfo& i) {
             EXPECT_EQ(i.isMale, false);
             // The class travels as a whole number of tenths, 9.5 becoming 95. Class 0 is a real
             // choice and arrives as 0, distinct from no class at all.
             EXPECT_EQ(i.activityClass, 95);
         }},
        {"male, class 7.5", [](PersonEntry& e) { e.gender = Gender::Male, e.activityClass = 7.5; },
         [](const PersonalInfo& i) {
             EXPECT_EQ(i.isMale, true);
             EXPECT_EQ(i.activityClass, 75);
         }},
        {"class 0 is sent", [](PersonEntry& e) { e.activityClass = 0.0; },
         [](const PersonalInfo& i) { EXPECT_EQ(i.activityClass, 0); }},
        {"born 1990-06-15, the day before the birthday",
         [](PersonEntry& e) { e.birthDate = TDateTime::encode(1990, 6, 15); },
         [](const PersonalInfo& i) {
             // On 14 June 2024 this person is still 33, which gives 189. Subtracting the years
             // alone would give 34 and a rate of 188.
             EXPECT_EQ(i.maxHR, 189.0);
             EXPECT_EQ(i.birthDate->toMilliseconds(), TDateTime::encode(1990, 6, 15).toMilliseconds());
         }},
        {"never notes, medication, minimum rate or VO2",
         [](PersonEntry& e) { e.heightCm = "170", e.birthDate = TDateTime::encode(1990, 1, 1); },
         [](const PersonalInfo& i) { EXPECT_FALSE(i.notes || i.medication || i.minHR || i.maxVO2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh entry for each case, because the change modifies it in place.
        PersonEntry entry = named();
        c.change(entry);
        c.expect(personalDetails(entry, reference));
    }
    // Same birth date, one day later: at the first moment of the birthday the age is already 34
    // and the rate drops to 188.
    PersonEntry birthday = named();
    birthday.birthDate = TDateTime::encode(1990, 6, 15);
    EXPECT_EQ(personalDetails(birthday, TDateTime::encode(2024, 6, 15)).maxHR, 188.0) << "on the birthday";
}

TEST(PersonEntryDetails, MaximumHeartRateByAge) {
    // The pairs fit 210 − 0.65 × age rounded to the nearest whole number: 33 gives 188.55 and so
    // 189, 65 gives 167.75 and so 168. Rounding down would break both.
    const std::pair<int, int> cases[] = {{20, 197}, {33, 189}, {34, 188}, {40, 184}, {65, 168}};
    for (const auto& [age, rate] : cases)
        EXPECT_EQ(estimatedMaxHeartRate(age), rate) << "age " << age;
}

// A record for a new person has user id 0, no manual person id, and leaves a box that was not
// filled as an absent value, not as an empty text.
TEST(PersonEntryDetails, NewPersonCarriesOnlyGivenTexts) {
    PersonEntry entry = named();
    entry.email = QStringLiteral("aino@example.org");
    const User user = newPersonRecord(entry);
    EXPECT_EQ(user.userId, 0);
    EXPECT_EQ(user.firstName, QStringLiteral("Aino"));
    EXPECT_FALSE(user.lastName);
    EXPECT_EQ(user.email, QStringLiteral("aino@example.org"));
    EXPECT_FALSE(user.manualPersonId);
}

// The limit of cutToCharacters counts whole characters, neither bytes nor UTF-16 units. 100 emoji
// cut to 80 keep 160 units or 320 bytes; a limit on units would leave 40 of them.
TEST(PersonEntryTexts, CutBetweenCharacters) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // 4 bytes in UTF-8, 2 UTF-16 units
    struct Case {
        const char* what;
        QString text;
        int limit;
        QString expected;
    } cases[] = {
        {"short text kept", QStringLiteral("Åsa"), 80, QStringLiteral("Åsa")},
        {"Latin letters", QString(200, QChar(u'ä')), 80, QString(80, QChar(u'ä'))},
        {"a 400-byte text of emoji", emoji.repeated(100), 80, emoji.repeated(80)},
        {"limit inside a pair", QStringLiteral("a") + emoji, 1, QStringLiteral("a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString cut = cutToCharacters(c.text, c.limit);
        EXPECT_EQ(cut, c.expected);
        // Half of a surrogate pair cannot be encoded and would come back as a replacement
        // character, so the round trip exposes a cut through the middle of a character.
        EXPECT_EQ(QString::fromUtf8(cut.toUtf8()), cut) << "survives UTF-8";
    }
}

// The typed name is shown as the id only when the record is marked manual and has a name;
// otherwise the user number stands in, so the column is not left empty.
TEST(PersonRows, PersonIdIsTheManualNameOrTheNumber) {
    struct Case {
        const char* what;
        bool manual;
        std::optional<QString> personName;
        QString expected;
    } cases[] = {
        {"manual with a name", true, QStringLiteral("P-77"), QStringLiteral("P-77")},
        {"manual without a name", true, std::nullopt, QStringLiteral("4711")},
        {"name not manual", false, QStringLiteral("P-77"), QStringLiteral("4711")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        User user;
        user.userId = 4711;
        user.manualPersonId = c.manual;
        user.personName = c.personName;
        EXPECT_EQ(personIdText(user), c.expected);
    }
    User user;
    user.userId = 5;
    user.email = QStringLiteral("x@example.org");
    // The name column takes what the given function returns, not the fields of the record. A user
    // name that is absent becomes an empty text in the row.
    const PersonRow row = personRow(user, [](const User&) { return QStringLiteral("shown"); });
    EXPECT_EQ(row.name, QStringLiteral("shown"));
    EXPECT_EQ(row.userName, QString());
    EXPECT_EQ(row.email, QStringLiteral("x@example.org"));
}

// Counts replace %d from left to right. A placeholder beyond the last count stays as it is, a
// count without a placeholder is dropped, and %s or %n are plain text that uses up no count: in
// the last case the first %d still receives 3.
TEST(CountTexts, SubstituteInOrderWithoutFormats) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"%d devices of %d people", "3 devices of 12 people"},
        {"no placeholder", "no placeholder"},
        {"one %d only", "one 3 only"},
        {"%d, %d and %d", "3, 12 and %d"},
        {"%s %n %d", "%s %n 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textWithCounts(QString::fromUtf8(c.text), {3, 12}), QString::fromUtf8(c.expected))
            << c.text;
}

} // namespace
