/*
 * Runs the measurement association window against the loopback service: moving rows between its
 * two grids, checking the chosen set, storing it and leaving without saving. showWith fills both
 * grids for assessment 100, the tests press the window's buttons, and storedIds reads what the
 * service then holds for that assessment. The fixture counts OnAssociationComplete, which is
 * expected once per showing, when the window closes, and not after a refused or failed save.
 * Saving is asynchronous, so the tests wait for a prompt or for the window to close before they
 * read the outcome.
 */
#include "AssociationFixture.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/TInteger.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "testsupport/ServiceErrorBox.h"
#include "testsupport/Windows.h"
#include "workflows/association/TFormMeasurementAssociation.h"

#include <QItemSelectionModel>
#include <QTableWidget>
#include <QTest>

namespace {

// Offsets and durations are in milliseconds, the unit measurement() adds to the base time.
constexpr std::int64_t hour = 60 * 60 * 1000;
constexpr std::int64_t day = 24 * hour;
const TDateTime base = TDateTime::encode(2024, 3, 1, 8, 0, 0);

// Places a measurement at an offset from base, with its length in dataSum. The window takes the
// end as start plus dataSum, so an offset of one hour and a length of one hour end two hours after
// base.
RriHeader measurement(std::int64_t id, std::int64_t offset, std::int64_t duration) {
    RriHeader header;
    header.measurementId = id;
    header.startTime = TDateTime::fromMilliseconds(base.toMilliseconds() + offset);
    header.dataSum = duration;
    return header;
}

class MeasurementAssociation : public LoopbackAssociation {
protected:
    void SetUp() override {
        LoopbackAssociation::SetUp();
        dialog.setServices(&services);
        dialog.OnAssociationComplete = [this](QObject* sender) {
            EXPECT_EQ(sender, &dialog);
            ++completions;
        };
    }
    void TearDown() override {
        // A running save keeps the window open, so the front has to be idle before the window is
        // closed.
        ASSERT_TRUE(waitForFront());
        dialog.close();
        LoopbackAssociation::TearDown();
    }

    // Offers the measurements on the left (and the associated ones on the right) and shows the window.
    void showWith(std::vector<RriHeader> offered, std::vector<RriHeader> associated = {}) {
        // Assessment 100 is also the one storedIds reads, so the two have to stay in step.
        dialog.setAssessment(100);
        dialog.setMeasurements(std::move(offered), std::move(associated));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    // Takes grid rows, where row 0 is the header. The table's model does not count the header,
    // hence row - 1. Each call adds to the selection, so several rows can be picked together.
    static void select(vcl::StringGrid& grid, std::initializer_list<int> rows) {
        QTableWidget& table = *grid.table();
        for (int row : rows)
            table.selectionModel()->select(table.model()->index(row - 1, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Reads the ids from the objects attached to column 0. The empty row of a grid without
    // measurements has no object and is skipped, so such a grid gives an empty list.
    static std::vector<std::int64_t> ids(const vcl::StringGrid& grid) {
        std::vector<std::int64_t> result;
        for (int row = 1; row < grid.rowCount(); ++row)
            if (const TInteger* id = grid.object<TInteger>(0, row))
                result.push_back(id->value);
        return result;
    }
    // Looks straight into the service's data and sends no request, so it does not disturb the
    // tests that check the recorded requests.
    std::vector<std::int64_t> storedIds() {
        std::vector<std::int64_t> stored;
        loop.service.withData(
            [&](analysis::ServiceData& data) { stored = data.findAssessment(100)->measurementIds; });
        return stored;
    }
    void pressOk() { QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton); }

    TFormMeasurementAssociation dialog;
    int completions = 0;
};

TEST_F(MeasurementAssociation, RowsMoveBetweenTheGridsInTheirFormat) {
    showWith({measurement(1, 0, hour), measurement(2, day, 90 * 60 * 1000), measurement(3, 2 * day, hour)},
             {measurement(4, 3 * day, hour)});
    vcl::StringGrid& left = *dialog.AsgUploadedMeasurements;
    vcl::StringGrid& right = *dialog.AsgAssessmentMeasurements;
    EXPECT_EQ(left.cell(0, 0), QStringLiteral("Start time"));
    EXPECT_EQ(right.cell(2, 0), QStringLiteral("End time"));
    // Row 2 is the measurement that starts one day after base and lasts 90 minutes, so it shows a
    // length of 01:30:00 and an end 90 minutes after its start.
    EXPECT_EQ(left.cell(0, 2), (base + 1.0).toDisplayText());
    EXPECT_EQ(left.cell(1, 2), QStringLiteral("01:30:00"));
    EXPECT_EQ(left.cell(2, 2), (base + 1.0 + TCommon::msToDateTime(90 * 60 * 1000)).toDisplayText());

    // Rows 1 and 3 hold measurements 1 and 3. They are added below 4 in their old order, and 2
    // stays behind on the left.
    select(left, {1, 3});
    QTest::mouseClick(dialog.ButtonAdd, Qt::LeftButton);
    EXPECT_EQ(ids(left), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(ids(right), (std::vector<std::int64_t>{4, 1, 3}));

    select(left, {1});
    QTest::mouseClick(dialog.ButtonAdd, Qt::LeftButton);
    EXPECT_EQ(left.rowCount(), 2) << "the only row leaves one empty row";
    EXPECT_EQ(left.cell(0, 1), QString());
    EXPECT_EQ(ids(right), (std::vector<std::int64_t>{4, 1, 3, 2}));

    // The left grid now has only its empty row. It can be selected like any other, but adding it
    // must not put a blank row on the right.
    select(left, {1});
    QTest::mouseClick(dialog.ButtonAdd, Qt::LeftButton);
    EXPECT_EQ(ids(right), (std::vector<std::int64_t>{4, 1, 3, 2})) << "an empty row is not moved";
    EXPECT_EQ(right.rowCount(), 5);

    // The right grid holds 4, 1, 3, 2, so rows 1 and 4 are measurements 4 and 2. On the left, 4
    // takes the empty row and 2 gets a new one, which makes three rows with the header.
    select(right, {1, 4});
    QTest::mouseClick(dialog.ButtonRemove, Qt::LeftButton);
    EXPECT_EQ(ids(left), (std::vector<std::int64_t>{4, 2}));
    EXPECT_EQ(left.rowCount(), 3) << "the empty row is filled first";
    EXPECT_EQ(ids(right), (std::vector<std::int64_t>{1, 3}));
}

TEST_F(MeasurementAssociation, ChosenSetIsCheckedBeforeItIsStored) {
    // Two limits are tried on both sides. A measurement may start exactly when another ends, but
    // not earlier: a start at 30 minutes inside a one-hour measurement is refused. The span from
    // first start to last end must be below 28 days: 27 days plus 0.9 is stored, 27 plus 1 is
    // refused. When both rules are broken, only the message about the span is shown.
    const struct {
        const char* name;
        std::vector<RriHeader> chosen;
        const char* refusal; // the message, or null when the set is stored
    } cases[] = {
        {"apart", {measurement(1, 0, hour), measurement(2, day, hour)}, nullptr},
        {"touching", {measurement(1, 0, hour), measurement(2, hour, hour)}, nullptr},
        {"identical times",
         {measurement(1, 0, hour), measurement(2, 0, hour)},
         "form_measurement_association_text9"},
        {"one starts inside the other",
         {measurement(1, 0, hour), measurement(2, hour / 2, hour)},
         "form_measurement_association_text9"},
        {"27.9 days", {measurement(1, 0, hour), measurement(2, 27 * day, day * 9 / 10)}, nullptr},
        {"exactly 28 days",
         {measurement(1, 0, hour), measurement(2, 27 * day, day)},
         "form_measurement_association_text10"},
        {"28 days and overlapping: the span is told",
         {measurement(1, 0, 28 * day), measurement(2, 0, hour)},
         "form_measurement_association_text10"},
        {"nothing chosen stores an empty set", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The id 77 is in none of the chosen sets, so it shows whether the stored set was left
        // alone or replaced, also when it is replaced by an empty one.
        loop.service.withData(
            [](analysis::ServiceData& data) { data.findAssessment(100)->measurementIds = {77}; });
        loop.service.clearRequests();
        completions = 0;
        const std::size_t before = prompts.shown().size();
        showWith({}, c.chosen);
        pressOk();
        // A refusal and a finished save both end in one message box, so the same wait serves both
        // kinds of case.
        ASSERT_TRUE(testsupport::waitUntil([&] { return prompts.shown().size() > before; }));
        ASSERT_EQ(prompts.shown().size(), before + 1);
        const auto& box = prompts.shown().back();
        EXPECT_EQ(box.icon, DialogIcon::Information);
        EXPECT_EQ(box.title, QStringLiteral("Associate measurements to an assessment"));
        if (c.refusal) {
            EXPECT_EQ(box.lines, QStringList{testsupport::englishText(c.refusal)});
            EXPECT_TRUE(dialog.isVisible());
            // The set is checked before anything is sent, so a refusal leaves no request behind.
            EXPECT_TRUE(loop.service.requests().empty());
            EXPECT_EQ(storedIds(), (std::vector<std::int64_t>{77}));
            EXPECT_EQ(completions, 0);
            // A refused set leaves the window open and not yet complete; closing it here brings
            // the one completion expected after both branches.
            dialog.close();
        } else {
            EXPECT_EQ(box.lines,
                      QStringList{testsupport::englishText("form_measurement_association_text11")});
            EXPECT_FALSE(dialog.isVisible());
            std::vector<std::int64_t> expected;
            for (const RriHeader& header : c.chosen)
                expected.push_back(header.measurementId);
            EXPECT_EQ(storedIds(), expected);
            EXPECT_EQ(dialog.selectedIds, expected);
            EXPECT_TRUE(dialog.saved);
            EXPECT_FALSE(progress.isVisible());
        }
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(MeasurementAssociation, FailedSaveKeepsTheWindowOpenForAnotherTry) {
    const struct {
        const char* name;
        std::function<void(MeasurementAssociation&)> fault;
        ServiceFailureKind cause;
    } cases[] = {
        {"server fault",
         [](MeasurementAssociation& t) {
             t.failEveryTry("setAssessmentMeasurements", analysis::Outcome::ServerFault);
         },
         ServiceFailureKind::ServiceFault},
        {"no answer in time", [](MeasurementAssociation& t) { t.neverAnswer("setAssessmentMeasurements"); },
         ServiceFailureKind::TimedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        completions = 0;
        showWith({measurement(3, 2 * day, hour)}, {measurement(1, 0, hour), measurement(2, day, hour)});
        // The fault is set before OK is pressed, so it meets the first save.
        c.fault(*this);
        const std::size_t before = prompts.shown().size();
        pressOk();
        // The reply has not been handled yet at this point, so these checks see the window while
        // the save is running.
        EXPECT_FALSE(dialog.ButtonOK->isEnabled()) << "no second save while one runs";
        EXPECT_FALSE(dialog.ButtonAdd->isEnabled());
        EXPECT_FALSE(dialog.ButtonRemove->isEnabled());
        EXPECT_TRUE(progress.isVisible());
        // Closing now would lose the chosen set if the save failed, so the close box must have no
        // effect.
        testsupport::pressCloseBox(dialog);
        EXPECT_TRUE(dialog.isVisible()) << "the window waits for the save's outcome";
        ASSERT_TRUE(testsupport::waitUntil([&] { return prompts.shown().size() > before; }));
        EXPECT_TRUE(testsupport::showsServiceFailure(prompts.shown().back().lines, front, c.cause));
        EXPECT_EQ(prompts.shown().back().icon, DialogIcon::Error);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.ButtonOK->isEnabled());
        EXPECT_FALSE(progress.isVisible());
        // The chosen measurements are still in the grid after the failure, so the next try needs
        // no new selection.
        EXPECT_EQ(ids(*dialog.AsgAssessmentMeasurements), (std::vector<std::int64_t>{1, 2}));
        EXPECT_EQ(completions, 0);

        // In the unanswered case the second save would run into the stall too, so the service has
        // to answer normally again first.
        endStall();
        pressOk();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !dialog.isVisible(); }));
        // The second press stores the same set and closes the window, which gives the only
        // completion of the case.
        EXPECT_EQ(storedIds(), (std::vector<std::int64_t>{1, 2}));
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(MeasurementAssociation, CancelCompletesWithoutSaving) {
    // The same window is shown again for each way out, so the count of completions starts at zero
    // every time.
    for (const auto& c : waysOutWithoutOk<TFormMeasurementAssociation>()) {
        SCOPED_TRACE(c.name);
        completions = 0;
        showWith({measurement(1, 0, hour)}, {measurement(2, day, hour)});
        c.act(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(dialog.saved);
    }
    // Checked after the loop, this covers every way out at once: neither showing the window nor
    // leaving it without OK sends a request.
    EXPECT_TRUE(loop.service.requests().empty());
}

} // namespace
