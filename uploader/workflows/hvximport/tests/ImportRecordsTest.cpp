/*
 * Checks the functions that turn an imported person into body values and account data, judge
 * whether a measurement is skipped, and count the persons still to handle. Each test builds its
 * records in memory and compares the result field by field, with no window or service involved.
 * Tests that depend on the date pass in a fixed current time, so their results stay the same on
 * any day. A field that is not to be sent must hold no value, which the tests keep apart from a
 * value of zero.
 */
#include "workflows/hvximport/ImportRecords.h"

#include <gtest/gtest.h>

namespace {

using namespace hvximport;

// The age limits and the latest accepted start below are counted from this moment, so changing it
// shifts the expected results of those cases.
const TDateTime now = TDateTime::encode(2024, 6, 15, 12, 0, 0);

// A person with every body value inside its range.
HvxPerson fullPerson() {
    HvxPerson person;
    person.setHeight(180);
    person.setWeight(80);
    person.setBirthDate(TDateTime::encode(1985, 6, 15));
    person.setActivityClass(3.75);
    person.setIsMale(false);
    person.setMaxHr(190);
    person.setMinHr(50);
    person.setMetMax(12);
    person.setNotes(QStringLiteral("runner"));
    return person;
}

TEST(PersonalInformation, AFullPersonSendsEveryValueButMedication) {
    const PersonalInfo info = personalInfoFor(fullPerson(), now);
    EXPECT_EQ(info.height, 180.0);
    EXPECT_EQ(info.weight, 80.0);
    EXPECT_EQ(info.birthDate, TDateTime::encode(1985, 6, 15));
    // Tenths are cut off, not rounded: 3.75 times 10 is 37.5, and 37 is sent.
    EXPECT_EQ(info.activityClass, 37);
    EXPECT_EQ(info.isMale, false);
    EXPECT_EQ(info.maxHR, 190.0);
    EXPECT_EQ(info.minHR, 50.0);
    // The MET value is converted to oxygen uptake at 3.5 per MET: 12 * 3.5 = 42.
    EXPECT_EQ(info.maxVO2, 42.0);
    EXPECT_EQ(info.notes, QStringLiteral("runner"));
    EXPECT_FALSE(info.medication);
}

// The defaults that lie inside their ranges go too: activity class 0 and the birth date
// 1970-01-01, which cannot be told apart from a date the file gives.
TEST(PersonalInformation, AnEmptyPersonSendsTheGenderAndTheDefaultsInsideTheirRanges) {
    const PersonalInfo info = personalInfoFor(HvxPerson(), now);
    EXPECT_EQ(info.isMale, true);
    EXPECT_EQ(info.activityClass, 0);
    EXPECT_EQ(info.birthDate, TDateTime::encode(1970, 1, 1));
    EXPECT_FALSE(info.height || info.weight || info.maxHR || info.minHR || info.maxVO2 || info.notes ||
                 info.medication);
}

TEST(PersonalInformation, ActivityClassInTenthsWithinItsRange) {
    // Both ends of the range 0 to 10 are accepted, and a value outside it is left out rather than
    // clamped. 2.3 has no exact binary form, yet must give 23 and not drop to 22 when the fraction
    // is cut off.
    const struct {
        double value;
        std::optional<std::int32_t> sent;
    } cases[] = {{3.75, 37}, {10, 100}, {2.3, 23}, {0, 0}, {10.5, std::nullopt}, {-0.1, std::nullopt}};
    for (const auto& c : cases) {
        HvxPerson person;
        person.setActivityClass(c.value);
        EXPECT_EQ(personalInfoFor(person, now).activityClass, c.sent) << c.value;
    }
}

TEST(PersonalInformation, BirthDateOnlyForAnAgeOfEightToHundredAndTen) {
    // Counted at 2024-06-15: a person born on 2016-06-15 turns eight that day and is accepted, one
    // born a day later is still seven. At the other end 110 years to the day is accepted and 111
    // is not.
    const struct {
        TDateTime birth;
        bool sent;
    } cases[] = {{TDateTime::encode(2016, 6, 16), false},
                 {TDateTime::encode(2016, 6, 15), true},
                 {TDateTime::encode(1914, 6, 15), true},
                 {TDateTime::encode(1913, 6, 15), false}};
    for (const auto& c : cases) {
        HvxPerson person;
        person.setBirthDate(c.birth);
        EXPECT_EQ(personalInfoFor(person, now).birthDate.has_value(), c.sent)
            << c.birth.format("yyyy-mm-dd").toStdString();
    }
}

TEST(NewPerson, NamesEmailAndIdentifierWithUnderscores) {
    HvxPerson person;
    person.setFirstName(QStringLiteral("Nils"));
    person.setEmail(QStringLiteral("nils@example.org"));
    person.setPersonalIdentifier(QStringLiteral("NN 12 34"));
    const User user = newUserFor(person);
    EXPECT_EQ(user.userId, 0);
    EXPECT_EQ(user.firstName, QStringLiteral("Nils"));
    EXPECT_FALSE(user.lastName);
    EXPECT_EQ(user.email, QStringLiteral("nils@example.org"));
    // Each space of the identifier becomes an underscore, and having an identifier also sets
    // manualPersonId.
    EXPECT_EQ(user.personName, QStringLiteral("NN_12_34"));
    EXPECT_TRUE(user.manualPersonId);

    const User empty = newUserFor(HvxPerson());
    // A text that is present but empty would count as true here, so an unset name must give no
    // value at all, not an empty string.
    EXPECT_FALSE(empty.firstName || empty.lastName || empty.email || empty.personName ||
                 empty.manualPersonId);
}

TEST(MeasurementChecks, LengthFirstThenTheStartWithBothBoundsAccepted) {
    const TDateTime earliest = earliestStart();
    const TDateTime latest = now;
    const TDateTime good = TDateTime::encode(2015, 9, 11, 7, 5, 30);
    const TDateTime secondBefore = TDateTime::encode(1989, 12, 31, 23, 59, 59);
    // The length must exceed 120000 ms, so exactly two minutes is too short and 120001 passes. The
    // last case breaks both rules and expects TooShort, which fixes the order of the two checks.
    const struct {
        std::int64_t rrSum;
        TDateTime start;
        std::optional<SkipReason> reason;
    } cases[] = {
        {120000, good, SkipReason::TooShort},
        {120001, good, std::nullopt},
        {0, good, SkipReason::TooShort},
        {150000, earliest, std::nullopt},
        {150000, secondBefore, SkipReason::StartOutOfRange},
        {150000, latest, std::nullopt},
        {150000, latest + TDateTime::fromMilliseconds(1000), SkipReason::StartOutOfRange},
        {1000, secondBefore, SkipReason::TooShort},
    };
    for (const auto& c : cases)
        EXPECT_EQ(skipReasonOf(c.rrSum, c.start, earliest, latest), c.reason)
            << c.rrSum << " " << c.start.format("yyyy-mm-dd hh:nn:ss").toStdString();
}

TEST(RemainingPersons, CountsThoseNotIgnoredFromTheCurrentOn) {
    std::vector<HvxImportItem> items(4);
    items[0].action = ImportAction::ExistingPerson;
    items[1].action = ImportAction::Ignore;
    items[2].action = ImportAction::NewPerson;
    items[3].action = ImportAction::ExistingPerson;
    // From index 0 the items 0, 2 and 3 count, and the ignored item 1 does not.
    EXPECT_EQ(countRemainingPersons(items, 0), 3);
    EXPECT_EQ(countRemainingPersons(items, 2), 2);
    // An index equal to the list size is allowed and means that nobody is left.
    EXPECT_EQ(countRemainingPersons(items, 4), 0);
}

} // namespace
