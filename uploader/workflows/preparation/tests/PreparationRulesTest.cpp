/*
 * Checks the decisions behind the chooser and the multi-device window as plain functions, with no
 * window, recorder or service involved. The chooser tests cover which groups are listed, where
 * Next leads and what the cells say. The multi-preparation tests follow the rows of a batch:
 * whether it may start, which row comes next and how a chosen assessment is described. Small
 * builders make the records, so a case names just the values that matter to it.
 */
#include "shell/common/TextWithValue.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/ServerRecords.h"
#include "workflows/preparation/ChooserRules.h"
#include "workflows/preparation/MultiPreparation.h"

#include <gtest/gtest.h>

namespace {

// The defaults give a group of three without recorders. The name is read as UTF-8 because one case
// uses letters outside ASCII.
GroupAssessment group(const char* name, const QString& status, int size = 3, int associated = 0) {
    GroupAssessment g;
    g.name = QString::fromUtf8(name);
    g.status = status;
    g.size = size;
    g.devicesAssociated = associated;
    return g;
}

struct FilterCase {
    const char* name;
    GroupAssessment group;
    const char* filter;
    bool notStarted, incomplete;
    bool shown;
};

// The text filter matches anywhere in the name and ignores case: "rUNn" finds "Nordic Runners".
// The two ticks hide the statuses None and Some respectively; All and a status not known here stay
// visible with both unticked.
TEST(ChooserRulesTest, GroupFilter) {
    const FilterCase cases[] = {
        {"empty filter keeps all", group("Runners 2026", None), "", true, true, true},
        {"mixed case from the middle", group("Nordic Runners", Some), "rUNn", true, true, true},
        {"not contained", group("Nordic Runners", None), "swim", true, true, false},
        {"not started unticked", group("A", None), "", false, true, false},
        {"incomplete unticked", group("A", Some), "", true, false, false},
        {"complete always shows", group("A", All), "", false, false, true},
        {"unknown status always shows", group("A", "Archived"), "", false, false, true},
        {"non-ASCII letters", group("Ärjä", None), "ÄRJ", true, true, true},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both name and filter are decoded as UTF-8, so "ÄRJ" can match "Ärjä"; this needs case
        // folding beyond ASCII.
        EXPECT_EQ(groupShown(c.group, QString::fromUtf8(c.filter), c.notStarted, c.incomplete), c.shown);
    }
}

TEST(ChooserRulesTest, NextOnTheSelectionPage) {
    // With 0 of 0 this group would also pass as complete, so emptiness has to be tested before
    // comparing the two counts.
    const GroupAssessment empty = group("E", None, 0, 0);
    const GroupAssessment full = group("F", None, 3, 3);
    const GroupAssessment open = group("O", None, 3, 1);
    const struct {
        const char* name;
        const GroupAssessment* group;
        std::int64_t userId;
        SelectionNext next;
    } cases[] = {
        {"nothing", nullptr, 0, SelectionNext::NothingSelected},
        {"person", nullptr, 10, SelectionNext::LoadUserAssessments},
        {"empty group", &empty, 0, SelectionNext::EmptyGroup},
        {"every member has a recorder", &full, 0, SelectionNext::GroupComplete},
        {"group with room", &open, 0, SelectionNext::LoadGroupMembers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null group leaves the choice to the user id, where 0 stands for no person chosen.
        EXPECT_EQ(selectionNext(c.group, c.userId), c.next);
    }
}

TEST(ChooserRulesTest, NextOnTheMembersPage) {
    Assessment free;
    Assessment taken;
    // Sets the optional to a null string: having a value is what marks the member as taken, not
    // the text in it.
    taken.deviceName = QString();
    EXPECT_EQ(memberNext(nullptr), MemberNext::NothingTicked);
    EXPECT_EQ(memberNext(&taken), MemberNext::MemberHasDevice);
    EXPECT_EQ(memberNext(&free), MemberNext::Prepare);
}

TEST(ChooserRulesTest, CellTexts) {
    Assessment member;
    member.userId = 14;
    // Without a name the user id is shown, so the cell is not blank.
    EXPECT_EQ(memberName(member), "14");
    member.nameOfUser = "Tero";
    EXPECT_EQ(memberName(member), "Tero");
    EXPECT_EQ(devicesPreparedText(group("G", None, 12, 4)), "4 / 12");
}

PrepareItem chosen(std::int64_t assessmentId, bool prepared = false) {
    PrepareItem item;
    item.selected = 1;
    item.assessmentId = assessmentId;
    item.prepared = prepared;
    return item;
}

// The duplicate check includes rows already prepared: {1 prepared, 1} is refused although one row
// is left to do. Unchosen rows do not count, so two default items are not duplicates of each
// other, and equal assessments are found even with another row between them.
TEST(MultiPreparationTest, StartCheck) {
    const struct {
        const char* name;
        std::vector<PrepareItem> items;
        MultiStart start;
    } cases[] = {
        {"no recorders", {}, MultiStart::NothingToPrepare},
        {"nothing chosen", {PrepareItem{}, PrepareItem{}}, MultiStart::NothingToPrepare},
        {"all chosen ones prepared", {chosen(1, true), PrepareItem{}}, MultiStart::NothingToPrepare},
        {"one assessment twice", {chosen(1), PrepareItem{}, chosen(1)}, MultiStart::DuplicateAssessment},
        {"twice, one already prepared", {chosen(1, true), chosen(1)}, MultiStart::DuplicateAssessment},
        {"two assessments", {chosen(1), chosen(2)}, MultiStart::Start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkMultiStart(c.items), c.start);
    }
}

TEST(MultiPreparationTest, NextItemSkipsPreparedAndUnchosen) {
    PrepareItem cleared = chosen(5);
    cleared.clearChoice();
    const std::vector<PrepareItem> items = {chosen(1, true), cleared, chosen(2), chosen(3)};
    // The start index is included in the search. From 0 it passes the prepared row 0 and the
    // cleared row 1 and gives 2; from 3 it gives 3 itself; 4 equals the number of rows and gives
    // nullopt.
    EXPECT_EQ(nextItemToPrepare(items, 0), 2u);
    EXPECT_EQ(nextItemToPrepare(items, 3), 3u);
    EXPECT_EQ(nextItemToPrepare(items, 4), std::nullopt);
    // Clearing a choice also resets its date and assessment, so nothing of the old choice is left
    // in the row.
    EXPECT_EQ(cleared.measurementsFrom, TDateTime::encode(2008, 1, 1));
    EXPECT_EQ(cleared.assessmentId, 0);
}

TEST(MultiPreparationTest, AssessmentColumn) {
    PrepareItem item = chosen(1);
    item.groupName = "Runners";
    // The group name takes precedence; the start date is used once the name is empty.
    EXPECT_EQ(assessmentColumnText(item),
              textWithValue(localizedText("form_multi_prepare_text9"), "Runners"));
    item.groupName.clear();
    item.measurementsFrom = TDateTime::encode(2026, 3, 5);
    // Compares just the fixed beginning of the text, so the test does not depend on how the date
    // is formatted.
    EXPECT_TRUE(assessmentColumnText(item).startsWith(
        textWithValue(localizedText("form_multi_prepare_text4"), "").trimmed()));
    EXPECT_NE(assessmentColumnText(item), localizedText("form_multi_prepare_text4"));
}

} // namespace
