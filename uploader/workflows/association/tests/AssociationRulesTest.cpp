/*
 * Checks the association rules that need neither a window nor the service: the display name of a
 * user, the text for an assessment status, and which reservation and person name count. Each test
 * fills plain records, calls one function and compares its result, mostly from a table whose rows
 * are named by SCOPED_TRACE when they fail.
 */
#include "webservice/ServerRecords.h"
#include "workflows/association/AssessmentStatus.h"
#include "workflows/association/Reservation.h"
#include "workflows/association/UserDisplayName.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Keeps an absent text apart from an empty one: null gives nullopt, while "" gives a present but
// empty string. The name rules have to treat both as unset.
std::optional<QString> text(const char* value) {
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

TEST(UserDisplayName, FirstSetFieldWins) {
    const struct {
        const char* name;
        const char* first;
        const char* last;
        const char* username;
        QString expected;
    } cases[] = {
        {"both names", "Anna", "Äijälä", "anna", "Anna Äijälä"},
        {"first name only", "Anna", nullptr, "anna", "Anna"},
        {"empty last name counts as unset", "Anna", "", "anna", "Anna"},
        {"last name only, no leading blank", nullptr, "Äijälä", "anna", "Äijälä"},
        {"empty first name counts as unset", "", "Äijälä", nullptr, "Äijälä"},
        {"user name when no names", nullptr, nullptr, "anna", "anna"},
        {"empty names fall to the user name", "", "", "anna", "anna"},
        {"id when nothing is set", nullptr, nullptr, nullptr, "4711"},
        {"id when every text is empty", "", "", "", "4711"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        User user;
        // Every case has an id, so 4711 appears only when no text is set.
        user.userId = 4711;
        user.firstName = text(c.first);
        user.lastName = text(c.last);
        user.username = text(c.username);
        EXPECT_EQ(userDisplayName(user), c.expected);
    }
}

TEST(UserDisplayName, LargeIdsInDecimal) {
    User user;
    // This is 2^53 + 1; a detour through double would round it to 9007199254740992.
    user.userId = 9007199254740993; // beyond a double's exact integers
    EXPECT_EQ(userDisplayName(user), QStringLiteral("9007199254740993"));
}

TEST(AssessmentStatus, EachStatusShowsItsText) {
    // Only the exact texts "None" and "Some" have their own result. The comparison is
    // case-sensitive, so "none" gets the text for All, as do empty and unknown values.
    const struct {
        const char* status;
        const char* textId;
    } cases[] = {
        {"None", "assessment_status_none"}, {"Some", "assessment_status_some"},
        {"All", "assessment_status_all"},   {"none", "assessment_status_all"},
        {"", "assessment_status_all"},      {"Unknown", "assessment_status_all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(assessmentStatusTextId(QString::fromUtf8(c.status)), QLatin1String(c.textId));
    }
}

TEST(Reservation, OnlyTheFirstReservationCounts) {
    // The first entry decides even when it has no assessment: with an unset first entry and 102
    // second, the result is unset and the search does not go on to 102.
    const struct {
        const char* name;
        std::vector<std::optional<std::int64_t>> reservations;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"no reservation", {}, std::nullopt},
        {"one with an assessment", {100}, 100},
        {"one without", {std::nullopt}, std::nullopt},
        {"first without, second with", {std::nullopt, 102}, std::nullopt},
        {"first with, second with", {101, 102}, 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The function takes raw pointers, so this vector owns the devices. Each is allocated
        // separately, and its address stays the same when the vector grows.
        std::vector<std::unique_ptr<ReserveeDevice>> owned;
        std::vector<ReserveeDevice*> reservees;
        for (const auto& id : c.reservations) {
            owned.push_back(std::make_unique<ReserveeDevice>());
            owned.back()->assessmentId = id;
            reservees.push_back(owned.back().get());
        }
        EXPECT_EQ(reservedAssessmentId(reservees), c.expected);
    }
}

TEST(Reservation, PersonIsNamedByTheAssessmentOrItsUserId) {
    Assessment named;
    named.userId = 10;
    named.nameOfUser = QStringLiteral("AA-1");
    EXPECT_EQ(reservedPersonName(named), QStringLiteral("AA-1"));
    // nameOfUser is left unset here, so the name falls back to the user id, 12.
    Assessment unnamed;
    unnamed.userId = 12;
    EXPECT_EQ(reservedPersonName(unnamed), QStringLiteral("12"));
}

} // namespace
