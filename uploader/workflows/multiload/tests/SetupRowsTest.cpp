/*
 * Checks how recorder infos and reservations become setup rows, and how rows become the items of
 * an online or offline load. Small helpers build the inputs, and the rows point into them, so each
 * test keeps its infos and reservations alive in locals. After buildRows the tests alter rows as a
 * user would, by choosing persons, assessments and logs, and compare the resulting items. The last
 * test instead drives a single row through a chain of steps, each building on the state left by
 * the one before.
 */
#include "workflows/multiload/SetupRows.h"

#include "webservice/ServerRecords.h"

#include <functional>
#include <gtest/gtest.h>

using namespace multiload;

namespace {

TDateTime at(int hour, int minute) {
    return TDateTime::encode(2024, 3, 5, hour, minute, 0);
}

// Makes one log per entry of logMinutes, with ids counting from 1 and the same 09:00 start. For
// example, {10, 1} gives log 1 from 09:00 to 09:10 and log 2 from 09:00 to 09:01.
std::unique_ptr<NewHartwatchMultiInfo> recorder(const QString& serial, bool ok, std::vector<int> logMinutes) {
    auto info = std::make_unique<NewHartwatchMultiInfo>();
    info->ok = ok;
    info->info.serial = serial;
    info->info.usageSeconds = 3600;
    info->info.lifetimeMeasurements = 4;
    std::uint32_t id = 1;
    for (int minutes : logMinutes) {
        NewHartwatchLog log;
        log.id = id++;
        log.start = at(9, 0);
        log.end = TDateTime::fromMilliseconds(log.start.toMilliseconds() + minutes * 60000LL);
        info->logs.push_back(log);
    }
    return info;
}

// The name is derived from the id, so user 20 is "Reserved 20"; the item test relies on this to
// see whose name was carried over.
ReserveeDevice reservation(const QString& device, std::int64_t userId,
                           std::optional<std::int64_t> assessment) {
    ReserveeDevice r;
    r.deviceName = device;
    r.userId = userId;
    r.user = "Reserved " + QString::number(userId);
    r.assessmentId = assessment;
    return r;
}

// Accepts every start time, so the start filter never decides which logs are chosen here.
bool anyStart(TDateTime) {
    return true;
}

} // namespace

TEST(SetupRows, RowsForReadableRecordersWithTheirReservations) {
    std::vector<std::unique_ptr<NewHartwatchMultiInfo>> infos;
    // One of these two logs is expected to be chosen; they differ in length and id, not in start.
    infos.push_back(recorder("HW-C", true, {10, 1}));
    // Not readable: it is counted in unreadable and gets no row, so four infos give three rows.
    infos.push_back(recorder("HW-X", false, {10}));
    infos.push_back(recorder("HW-A", true, {30}));
    infos.push_back(recorder("HW-B", true, {}));
    // Three reservations compete for HW-A. The first in list order that has an assessment is
    // expected to win, so 31 beats both 30, which comes earlier without one, and 32, which comes
    // later. The reservation for "hw-c" shows that serials are matched with their letter case.
    ReserveeDevice noAssessment = reservation("HW-A", 30, std::nullopt);
    ReserveeDevice withAssessment = reservation("HW-A", 31, 310);
    ReserveeDevice later = reservation("HW-A", 32, 320);
    ReserveeDevice otherCase = reservation("hw-c", 33, 330);
    const std::vector<ReserveeDevice*> reservations = {&noAssessment, &otherCase, &withAssessment, &later};

    const SetupRows built = buildRows(infos, reservations, anyStart, "/data/firstname_lastname");

    EXPECT_EQ(built.unreadable, 1);
    ASSERT_EQ(built.rows.size(), 3u);
    struct Expected {
        QString serial;
        std::size_t chosen;
        const ReserveeDevice* reservation;
        PersonChoice person;
        AssessmentChoice assessment;
    };
    // The rows keep the order of the infos, C before A before B, and are not sorted by serial.
    const Expected expected[] = {
        {"HW-C", 1, nullptr, PersonChoice::NoOne, AssessmentChoice::None},
        {"HW-A", 1, &withAssessment, PersonChoice::Prepared, AssessmentChoice::Prepared},
        {"HW-B", 0, nullptr, PersonChoice::NoOne, AssessmentChoice::None},
    };
    for (std::size_t i = 0; i < built.rows.size(); ++i) {
        SCOPED_TRACE(expected[i].serial.toStdString());
        const SetupRow& row = built.rows[i];
        EXPECT_EQ(row.device->info.serial, expected[i].serial);
        EXPECT_EQ(row.selectedLogs.size(), expected[i].chosen);
        EXPECT_EQ(row.reservation, expected[i].reservation);
        EXPECT_EQ(row.personChoice, expected[i].person);
        EXPECT_EQ(row.assessmentChoice, expected[i].assessment);
        EXPECT_EQ(row.path, "/data/firstname_lastname");
    }
}

TEST(SetupRows, ItemsCarryTheChosenPersonAndAssessmentInDriverOrder) {
    std::vector<std::unique_ptr<NewHartwatchMultiInfo>> infos;
    for (const char* serial : {"HW-1", "HW-2", "HW-3", "HW-4", "HW-5"})
        infos.push_back(recorder(serial, true, {10}));
    ReserveeDevice r2 = reservation("HW-2", 20, 200);
    ReserveeDevice r3 = reservation("HW-3", 30, 300);
    ReserveeDevice r4 = reservation("HW-4", 40, 400);
    SetupRows built = buildRows(infos, {&r2, &r3, &r4}, anyStart);
    auto& rows = built.rows;
    // 1: no one; 2: as prepared; 3: a selected person (clears the assessment);
    // 4: prepared person, a selected assessment; 5: selected person, but no log chosen.
    rows[2].choosePerson(PersonChoice::Selected);
    rows[2].userId = 77;
    rows[2].personName = "Selected";
    // Only the assessment changes, so the item keeps the reserved person 40 but carries 401
    // instead of 400.
    rows[3].assessmentChoice = AssessmentChoice::Selected;
    rows[3].assessmentId = 401;
    rows[4].choosePerson(PersonChoice::Selected);
    rows[4].userId = 88;
    // A row without logs drops out of both lists, even with a person chosen. HW-1 has a log but no
    // person, so it is missing online only: three items online, four offline.
    rows[4].selectedLogs.clear();

    const auto items = onlineItems(rows);

    struct Expected {
        QString serial;
        std::int64_t userId;
        QString personName;
        std::int64_t assessmentId;
    };
    const Expected expected[] = {
        {"HW-2", 20, "Reserved 20", 200}, {"HW-3", 77, "Selected", 0}, {"HW-4", 40, "Reserved 40", 401}};
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].serial.toStdString());
        EXPECT_EQ(items[i].serial, expected[i].serial);
        EXPECT_EQ(items[i].userId, expected[i].userId);
        EXPECT_EQ(items[i].personName, expected[i].personName);
        EXPECT_EQ(items[i].assessmentId, expected[i].assessmentId);
        EXPECT_EQ(items[i].usageSeconds, 3600u);
        EXPECT_EQ(items[i].lifetimeMeasurements, 4);
    }
    // The id follows the choice in force: the selected person, the reserved one, or 0 for no one.
    EXPECT_EQ(rows[2].receivingUserId(), 77);
    EXPECT_EQ(rows[1].receivingUserId(), 20);
    EXPECT_EQ(rows[0].receivingUserId(), 0);

    const auto offline = offlineItems(rows);
    EXPECT_EQ(offline.size(), 4u); // every row with a chosen log, person or not
}

// A log the measurement selection marked as the row's person's own is held, not dropped: it is
// chosen again, in start order, whenever the row's person is someone else.
TEST(SetupRows, LogsHeldForOnePersonAreLoadedForAnother) {
    const SelectedLog nine{1, at(9, 0)}, ten{2, at(10, 0)}, eleven{3, at(11, 0)};
    const auto recorderInfo = recorder("HW-1", true, {60, 60, 60});
    SetupRow row;
    // The row holds a plain pointer, so recorderInfo has to outlive it.
    row.device = recorderInfo.get();
    row.selectedLogs = {nine, ten, eleven};
    const auto choose = [&row](std::int64_t userId) {
        row.choosePerson(userId ? PersonChoice::Selected : PersonChoice::NoOne);
        row.userId = userId;
    };
    // The selection as the user leaves it: what it was given, what stays ticked, what is marked.
    const auto select = [&row](std::vector<SelectedLog> ticked, std::vector<std::uint32_t> marked) {
        row.takeSelection(row.receivingUserId(), row.logsToLoad(), std::move(ticked), marked);
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<SelectedLog> toLoad;
    };
    // The steps depend on their order. Once log 1 is marked for person 10, it is left out for 10
    // but returns for 11 and for no one. When 11 then keeps 09:00 and 11:00 with nothing marked,
    // 10:00 is dropped and the hold on 09:00 ends, so person 10 gets 09:00 as well.
    const Step steps[] = {
        {"person 10, who has the 09:00 log", [&] { choose(10); }, {nine, ten, eleven}},
        {"10's selection marks it",
         [&] {
             select({ten, eleven}, {1});
         },
         {ten, eleven}},
        {"10's selection again",
         [&] {
             // This time 09:00 is no longer among the logs offered, yet marking it again must keep
             // it held.
             select({ten, eleven}, {1});
         },
         {ten, eleven}},
        {"person 11", [&] { choose(11); }, {nine, ten, eleven}},
        {"no one", [&] { choose(0); }, {nine, ten, eleven}},
        {"back to 10", [&] { choose(10); }, {ten, eleven}},
        {"11 unticks 10:00",
         [&] {
             choose(11), select({nine, eleven}, {});
         },
         {nine, eleven}},
        {"10 again: nothing held for 10 any more", [&] { choose(10); }, {nine, eleven}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(row.logsToLoad(), step.toLoad);
    }
    // The online item has to take the same logs as logsToLoad reports for the row's final state.
    EXPECT_EQ(onlineItems({row}).at(0).selectedLogs, (std::vector<SelectedLog>{nine, eleven}));
}
