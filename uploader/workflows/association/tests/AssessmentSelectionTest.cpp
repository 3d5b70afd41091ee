/*
 * Runs the assessment selection window against the loopback service, from filling its grid to the
 * answer it leaves after closing. The fixture owns three assessments and a list of pointers to
 * them; showList lends that list to the window and waits until the request for specialists has
 * ended, so the tests read a settled grid. They then tick rows, leave by OK or another way and
 * read result, which is 1 after an accepted OK and 2 otherwise. Closing makes the window forget
 * the list, so it must be lent again before each showing.
 */
#include "AssociationFixture.h"
#include "platform/vcl/StringGrid.h"
#include "shell/controls/LocalizedControls.h"
#include "testsupport/Windows.h"
#include "workflows/association/TFormAssessmentSelection.h"

#include <QLocale>
#include <QTest>

namespace {

// Builds a record whose measurement period is 14 days long, as TDateTime counts in days: a start
// on 1 January 2010 gives an end on 15 January.
Assessment assessment(std::int64_t id, const char* status, std::optional<std::int64_t> author,
                      std::optional<std::int64_t> assistant, TDateTime from) {
    Assessment a;
    a.assessmentId = id;
    a.status = QString::fromLatin1(status);
    a.authorId = author;
    a.assistantId = assistant;
    a.measurementsFrom = from;
    a.measurementsTo = from + 14.0;
    return a;
}

// Formats with the default locale, as a fixed text would tie the expected dates to one regional
// setting.
QString dateText(TDateTime value) {
    return QLocale().toString(value.toQDateTime().date(), QLocale::ShortFormat);
}

class AssessmentSelection : public LoopbackAssociation {
protected:
    void SetUp() override {
        LoopbackAssociation::SetUp();
        dialog.setServices(&services);
        // The pointers refer to the fixture's own array, so they stay valid for as long as the
        // test runs.
        for (Assessment& a : records)
            list.push_back(&a);
    }
    void TearDown() override {
        dialog.close();
        LoopbackAssociation::TearDown();
    }

    // Shows the window with the list and waits until the specialists have come (or failed).
    void showList() {
        dialog.assessments = &list;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Without this wait a test could read the rows before the specialist names are in. It ends
        // on failure too, because only the end of loading is awaited.
        ASSERT_TRUE(testsupport::waitUntil([this] { return !dialog.loadingPersonnel(); }));
    }
    // Column 0 holds the check box, so the texts start at column 1.
    QStringList row(int r) const {
        QStringList cells;
        for (int col = 1; col < dialog.AsgAssessments->colCount(); ++col)
            cells << dialog.AsgAssessments->cell(col, r);
        return cells;
    }
    // Row 0 is the header, so the first assessment is row 1.
    std::vector<int> tickedRows() const {
        std::vector<int> rows;
        for (int r = 1; r < dialog.AsgAssessments->rowCount(); ++r)
            if (dialog.AsgAssessments->isChecked(0, r))
                rows.push_back(r);
        return rows;
    }

    const TDateTime january = TDateTime::encode(2010, 1, 1);
    const TDateTime february = TDateTime::encode(2010, 2, 1);
    // The three records cover the specialist cases: 102 has two ids the service lists, 103 has an
    // author it does not list and no assistant, and 104 has neither.
    Assessment records[3] = {assessment(102, "None", 20, 21, january),
                             assessment(103, "Some", 99, {}, february),
                             assessment(104, "All", {}, {}, january)};
    std::vector<Assessment*> list;
    TFormAssessmentSelection dialog;
};

TEST_F(AssessmentSelection, ListsEachAssessmentWithItsSpecialists) {
    showList();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select assessment"));
    // One header row and three assessments.
    ASSERT_EQ(dialog.AsgAssessments->rowCount(), 4);
    EXPECT_EQ(dialog.AsgAssessments->cell(3, 0), QStringLiteral("Specialist"));
    const QString from = dateText(january), to = dateText(january + 14.0);
    EXPECT_EQ(row(1), (QStringList{"Not started", from, "Sara Salo", "assistant21", from, to}));
    EXPECT_EQ(row(2), (QStringList{"Incomplete", dateText(february), "", "", dateText(february),
                                   dateText(february + 14.0)}))
        << "a specialist the service does not list leaves the cell empty";
    EXPECT_EQ(row(3), (QStringList{"Complete", from, "", "", from, to}));
    for (int r = 1; r < 4; ++r) {
        EXPECT_TRUE(dialog.AsgAssessments->hasCheckBox(0, r));
        EXPECT_FALSE(dialog.AsgAssessments->isChecked(0, r));
    }
    ASSERT_EQ(loop.service.requests("getUsers").size(), 1u);
    // The restriction to specialists has to be in the request itself, so the body is searched for
    // it.
    const std::string body = loop.service.requests("getUsers").front().body;
    EXPECT_NE(body.find("onlyPro>true<"), std::string::npos) << body;
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(AssessmentSelection, AtMostOneRowIsTicked) {
    showList();
    // The steps build on each other. Clicking row 3 after row 1 moves the tick, so only 104 stays
    // selected; the second click on row 2 removes its tick and sets the selection to 0. The last
    // step ticks row 1 again, which is the choice OK confirms below.
    const struct {
        int clickedRow;
        std::int64_t selected;
        std::vector<int> ticked;
    } steps[] = {{1, 102, {1}}, {3, 104, {3}}, {2, 103, {2}}, {2, 0, {}}, {1, 102, {1}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.clickedRow);
        dialog.AsgAssessments->clickCheckBox(0, step.clickedRow);
        EXPECT_EQ(dialog.selectedAssessmentId, step.selected);
        EXPECT_EQ(tickedRows(), step.ticked);
    }
    QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result, 1);
    EXPECT_EQ(dialog.selectedAssessmentId, 102);
    EXPECT_EQ(dialog.selectedMeasurementsFrom, january);
    EXPECT_EQ(dialog.assessments, nullptr) << "the window forgets the caller's list";
    // After closing, the grid is back to its header and one empty row.
    EXPECT_EQ(dialog.AsgAssessments->rowCount(), 2);
}

TEST_F(AssessmentSelection, OkWithoutATickIsRefused) {
    showList();
    // The two clicks tick row 2 and untick it again, so OK meets a selection that was made and
    // then withdrawn.
    dialog.AsgAssessments->clickCheckBox(0, 2);
    dialog.AsgAssessments->clickCheckBox(0, 2);
    QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result, 2);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].lines, QStringList{testsupport::englishText("form_prepare_devices_text14")});
    EXPECT_EQ(prompts.shown()[0].icon, DialogIcon::Information);
    EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Select assessment"));
}

TEST_F(AssessmentSelection, EveryOtherWayOutGivesTwo) {
    for (const auto& c : waysOutWithoutOk<TFormAssessmentSelection>()) {
        SCOPED_TRACE(c.name);
        showList();
        // A row is ticked first to show that a tick without OK does not change the answer.
        dialog.AsgAssessments->clickCheckBox(0, 1);
        c.act(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result, 2);
    }
}

TEST_F(AssessmentSelection, WithoutSpecialistsTheAssessmentsAreStillListed) {
    const struct {
        const char* name;
        std::function<void(AssessmentSelection&)> fault;
    } cases[] = {
        {"server fault",
         [](AssessmentSelection& t) { t.failEveryTry("getUsers", analysis::Outcome::ServerFault); }},
        {"no answer in time", [](AssessmentSelection& t) { t.neverAnswer("getUsers"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault has to be in place before the window is shown, since showing it sends the
        // request for specialists.
        c.fault(*this);
        // Prompts add up over the cases, so each case counts from where the previous one ended.
        const std::size_t before = prompts.shown().size();
        showList();
        ASSERT_EQ(prompts.shown().size(), before + 1);
        EXPECT_EQ(prompts.shown().back().lines,
                  QStringList{testsupport::englishText("form_measurement_association_text4")});
        EXPECT_EQ(prompts.shown().back().icon, DialogIcon::Error);
        ASSERT_EQ(dialog.AsgAssessments->rowCount(), 4);
        // The first four cells are number-free of any fallback: assessment 102 has specialist ids
        // 20 and 21, yet both name cells stay empty when the names cannot be fetched.
        EXPECT_EQ(row(1).mid(0, 4), (QStringList{"Not started", dateText(january), "", ""}));
        dialog.AsgAssessments->clickCheckBox(0, 1);
        QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
        EXPECT_EQ(dialog.result, 1);
        // Restores the normal time-outs after the unanswered case and does nothing after the
        // server fault.
        endStall();
    }
}

TEST_F(AssessmentSelection, SpecialistsArrivingAfterTheWindowClosedAreDropped) {
    // The answer is held back so that the window can close while the request is still running.
    loop.service.script("getUsers", analysis::Outcome(analysis::Outcome::Normal, 300));
    dialog.assessments = &list;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.close();
    ASSERT_TRUE(waitForFront());
    // An idle front does not prove that a late reply has been handled in the window, so the test
    // gives it some more time before checking that nothing changed.
    testsupport::waitFor(std::chrono::milliseconds(100));
    EXPECT_EQ(dialog.AsgAssessments->rowCount(), 2);
    EXPECT_EQ(dialog.AsgAssessments->cell(1, 1), QString());
    EXPECT_TRUE(prompts.messages().isEmpty());
}

} // namespace
