// The person dialogs offscreen against the loopback analysis service over HTTPS, through the real
// asynchronous front and facade; the service's store and request record judge what was sent.
#include "PeoplePrompts.h"
#include "accounts/people/TFormUserSelection.h"
#include "accounts/people/ThreadedPeopleServices.h"
#include "platform/vcl/Cursor.h"
#include "platform/vcl/StringGrid.h"
#include "shell/controls/LocalizedControls.h"
#include "testsupport/Languages.h"
#include "testsupport/LoopbackService.h"
#include "testsupport/ServiceErrorBox.h"
#include "webservice/ThreadOperation.h"
#include "webservice/ThreadedWSApi.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

// The clock handed to the add-person dialog, fixed so that results depending on the current date
// do not change from day to day.
const TDateTime reference = TDateTime::encode(2024, 6, 14, 12, 0, 0);

// Joins the names with one space even when a part is missing, so a person without names shows as a
// single space. The selection dialog gets this same function, which lets the tests compare its
// cells with it.
QString shownName(const User& user) {
    return user.firstName.value_or(QString()) + u' ' + user.lastName.value_or(QString());
}

analysis::Person storedPerson(std::int64_t id, const char* first, const char* last) {
    analysis::Person person;
    person.userId = id;
    person.firstName = first;
    person.lastName = last;
    return person;
}

// A call the service answers with a fault, and one it answers only after the client has given up
// (the facade's time-out is set short for that one alone), with the cause the error box names.
struct FailingCall {
    const char* what;
    analysis::Outcome outcome;
    ServiceFailureKind cause;
    // The delay itself marks the stalling case, so useTimeoutsFor needs no separate flag.
    bool stalls() const { return outcome.delayMs == analysis::Outcome::untilClientGivesUp; }
};
// Each entry pairs the scripted outcome with the failure kind the client has to report, so one
// loop body can check both ways of failing.
std::vector<FailingCall> failingCalls() {
    return {{"fault", analysis::Outcome(analysis::Outcome::ServerFault), ServiceFailureKind::ServiceFault},
            {"never answers",
             analysis::Outcome(analysis::Outcome::Normal, analysis::Outcome::untilClientGivesUp),
             ServiceFailureKind::TimedOut}};
}

// Wires the two dialogs to a loopback service through the real front. A test changes the service's
// store or script, drives the widgets, waits until the dialog's call has ended and then compares
// the widgets with the store, the recorded requests and the prompts that were shown.
class PeopleDialogs : public ::testing::Test {
protected:
    // The front is initialised before a dialog can start a call. FormSelectDate is a global
    // pointer, aimed here at the fixture's own date dialog. The units lambda reads unitsOption
    // when it is called, so a test may still change the option after this has run.
    void SetUp() override {
        testsupport::useEnglishTexts();
        front.initialize();
        FormSelectDate = &dateDialog;
        addPerson.setEnvironment({&services, [] { return reference; }, [this] { return unitsOption; }});
        selection.setEnvironment({&services, shownName, &addPerson});
    }
    // The dialogs close before the front is finalised. The global pointer is cleared because
    // dateDialog dies with the fixture, and the cursor is put back so that an hourglass cannot
    // leak into the next test.
    void TearDown() override {
        selection.close();
        addPerson.close();
        FormSelectDate = nullptr;
        front.finalize();
        vcl::setScreenCursor(Qt::ArrowCursor);
    }

    // Showing the dialog starts a search by itself, so this waits for that search to end. Both
    // flags are set before show() because the dialog acts on them then.
    void showSelection(bool hideAddPerson = false) {
        selection.hideAddPerson = hideAddPerson;
        selection.resetOnShow = true;
        selection.show();
        // A fatal assertion leaves just this helper; the calling test carries on after it.
        ASSERT_TRUE(testsupport::waitUntil([this] { return !selection.searching(); }));
    }
    void searchAgain() {
        QTest::mouseClick(selection.ButtonSearch, Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([this] { return !selection.searching(); }));
    }
    // Shows the add-person dialog, lets `fill` type and presses OK until the call chain has ended.
    void submitNewPerson(const std::function<void(TFormAddHealthUser&)>& fill) {
        // After a failed try the dialog is still open and is not shown again, so what was typed
        // before stays in the fields.
        if (!addPerson.isVisible())
            addPerson.show();
        fill(addPerson);
        QTest::mouseClick(addPerson.HVMButtonOK, Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([this] { return !addPerson.callRunning(); }));
    }
    // A short time-out for the failure that tests it, the facade's own for the others.
    void useTimeoutsFor(const FailingCall& failure) {
        if (failure.stalls())
            loop.giveUpOnAnswersSoon();
        else
            loop.api.setTimeoutsForTests(WSApi::defaultTimeout, WSApi::defaultUploadTimeout);
    }
    // Whether the service gets `count` requests of the operation: a try the facade gave up on may
    // arrive late on a loaded machine.
    bool awaitRequests(const char* operation, std::size_t count) {
        return testsupport::waitUntil([&] { return loop.service.requests(operation).size() >= count; });
    }
    std::size_t personCount() {
        std::size_t count = 0;
        // The service lends its data for the length of the lambda, so the result is copied out.
        loop.service.withData([&](analysis::ServiceData& data) { count = data.persons.size(); });
        return count;
    }
    analysis::Person person(std::int64_t id) {
        analysis::Person found;
        // The pointer is dereferenced unchecked: the id must belong to a stored person.
        loop.service.withData([&](analysis::ServiceData& data) { found = *data.findPerson(id); });
        return found;
    }
    // Lists the operations in the order in which the service recorded them, which lets a test
    // check a sequence and not just a count.
    std::vector<std::string> operations() const {
        std::vector<std::string> names;
        for (const analysis::RecordedRequest& request : loop.service.requests())
            names.push_back(request.operation);
        return names;
    }
    QStringList lastMessage() const {
        return prompts.shown().empty() ? QStringList() : prompts.shown().back().lines;
    }
    // An empty grid keeps two rows: the header at row 0 and a blank row 1 with neither a check box
    // nor a name. A row count of 2 alone would also fit one listed person.
    bool gridIsEmpty() const {
        const vcl::StringGrid& grid = *selection.AdvStringGridUsers;
        return grid.rowCount() == 2 && !grid.hasCheckBox(0, 1) && grid.cell(1, 1).isEmpty();
    }

    // The declaration order matters: front refers to loop.api, services to front and answering to
    // prompts. Destruction runs in reverse, so the dialogs go first and the service last.
    testsupport::LoopbackService loop{true};
    ThreadedWSApi front{loop.api};
    ThreadedPeopleServices services{front};
    PeoplePrompts prompts;
    vcl::ScopedPrompts answering{prompts};
    TFormSelectDate dateDialog;
    TFormAddHealthUser addPerson;
    TFormUserSelection selection;
    int unitsOption = 0;
};

// The grid is sorted by name while the search's list keeps its own order, so a grid row cannot
// serve directly as a list index. Ticking each row in turn and looking up the selected id shows
// whether the dialog maps one to the other.
TEST_F(PeopleDialogs, SortedRowsSelectTheRightPerson) {
    loop.service.withData([](analysis::ServiceData& data) {
        data.persons.push_back(storedPerson(12, "Zoe", "Zed"));
        data.persons.push_back(storedPerson(13, "Aaron", "Young"));
        analysis::Person manual = storedPerson(14, "Mika", "Mäki");
        manual.personName = "P-77";
        manual.manualPersonId = true;
        manual.username = "mika";
        data.persons.push_back(manual);
    });
    showSelection();
    vcl::StringGrid& grid = *selection.AdvStringGridUsers;
    // One header row, the two persons the service starts with (10 and 11) and the three added
    // above make six.
    ASSERT_EQ(grid.rowCount(), 6);
    const QStringList sortedNames{"Aaron Young", "Anna Äijälä", "Bert Berg", "Mika Mäki", "Zoe Zed"};
    // The manual person shows its personName, P-77, where the others show their user id 14 would
    // otherwise have been.
    const QStringList personIds{"13", "10", "11", "P-77", "12"};
    for (int row = 1; row < grid.rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(grid.cell(1, row), sortedNames[row - 1]);
        EXPECT_EQ(grid.cell(2, row), personIds[row - 1]);
        grid.clickCheckBox(0, row);
        const User* chosen = selection.getUserById(selection.selectedUserId());
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(shownName(*chosen), grid.cell(1, row)) << "the ticked row's person";
        // Each tick has to clear the one made on the row before.
        for (int other = 1; other < grid.rowCount(); ++other)
            EXPECT_EQ(grid.isChecked(0, other), other == row) << "only one tick, row " << other;
    }
    // Row 5 is still ticked from the last round of the loop, so this click takes the tick away.
    grid.clickCheckBox(0, 5);
    EXPECT_EQ(selection.selectedUserId(), 0) << "unticking leaves no selection";
    // Row 4 is Mika Mäki, whose user id is 14 although the grid shows P-77.
    grid.clickCheckBox(0, 4);
    QTest::mouseClick(selection.ButtonOK, Qt::LeftButton);
    EXPECT_FALSE(selection.isVisible());
    EXPECT_EQ(selection.result, 1);
    EXPECT_EQ(selection.selectedUserId(), 14);
}

// More persons than the dialog puts into its grid in one turn of the event loop, in an order
// other than sorted and with names that differ only in case.
void storeManyPersons(analysis::ServiceData& data, int count) {
    for (int i = 0; i < count; ++i) {
        analysis::Person person;
        person.userId = 1000 + i;
        // 7919 is prime and shares no factor with 1200, so for that count the keys are a
        // permutation of 0 to 1199. For i = 1 the key is 7919 % 1200 = 719. A count divisible by
        // 7919 would make all keys 0.
        const int key = (i * 7919) % count;
        // Neighbouring keys give names that differ only in case: 718 gives M1359 and 719 gives
        // m1359.
        person.firstName = (key % 2 ? "m" : "M") + std::to_string(key / 2 + 1000);
        person.lastName = "Many";
        person.username = "many" + std::to_string(i);
        data.persons.push_back(person);
    }
}

TEST_F(PeopleDialogs, LongListStandsSortedAndEveryRowTicksItsOwnPerson) {
    constexpr int many = 1200;
    loop.service.withData([](analysis::ServiceData& data) { storeManyPersons(data, many); });
    showSelection();
    vcl::StringGrid& grid = *selection.AdvStringGridUsers;
    // The two persons already in the service and the header row come on top: 1203 rows.
    ASSERT_EQ(grid.rowCount(), many + 2 + 1);
    QStringList expected;
    for (const User* user : selection.users())
        expected.append(shownName(*user));
    // The sort is stable, so names equal but for case keep the order of the search's list. The
    // grid must settle such ties the same way for the exact comparison below to hold.
    std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    for (int row = 1; row < grid.rowCount(); ++row)
        ASSERT_EQ(grid.cell(1, row), expected[row - 1]) << "row " << row;
    // The first and last rows, and rows on both sides of where one part of the fill meets the next.
    for (int row : {1, 249, 250, 251, 500, 501, 777, grid.rowCount() - 1}) {
        SCOPED_TRACE(row);
        grid.clickCheckBox(0, row);
        const User* chosen = selection.getUserById(selection.selectedUserId());
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(shownName(*chosen), grid.cell(1, row));
        // The names come in pairs that look almost alike, so the id and the user name have to
        // match as well.
        EXPECT_EQ(QString::number(chosen->userId), grid.cell(2, row));
        EXPECT_EQ(chosen->username.value_or(QString()), grid.cell(3, row));
    }
}

// Starts a second search while the rows of the first are still being put into the grid. The
// remaining parts of the older fill must not add rows to the newer list.
TEST_F(PeopleDialogs, SearchDuringALongFillShowsOnlyItsOwnPersons) {
    loop.service.withData([](analysis::ServiceData& data) { storeManyPersons(data, 1200); });
    selection.resetOnShow = true;
    selection.show();
    // Waits for the fill and not for the end of the search, since showSelection() could return
    // after the moment this test needs.
    ASSERT_TRUE(testsupport::waitUntil([this] { return selection.filling(); }));
    selection.EditLastname->setText(QStringLiteral("Berg"));
    searchAgain();
    // Leaves time for a leftover part of the older fill to run; without the pause its absence
    // would prove nothing.
    testsupport::waitFor(std::chrono::milliseconds(200));
    vcl::StringGrid& grid = *selection.AdvStringGridUsers;
    ASSERT_EQ(selection.users().size(), 1u);
    EXPECT_EQ(grid.rowCount(), 2) << "no part of the older list came after the new one";
    EXPECT_EQ(grid.cell(1, 1), QStringLiteral("Bert Berg"));
    grid.clickCheckBox(0, 1);
    EXPECT_EQ(shownName(*selection.getUserById(selection.selectedUserId())), QStringLiteral("Bert Berg"));
}

TEST_F(PeopleDialogs, NothingFoundOrNothingTickedIsRefusedAtOk) {
    showSelection();
    EXPECT_EQ(selection.users().size(), 2u) << "the first search sends no criteria";
    selection.AdvStringGridUsers->clickCheckBox(0, 1);
    // Makes sure there was a tick, otherwise the refusal after the next search would not show that
    // the search removed it.
    ASSERT_NE(selection.selectedUserId(), 0);
    searchAgain();
    QTest::mouseClick(selection.ButtonOK, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), QStringList{testsupport::englishText("form_search_user_text13")})
        << "a new search forgets the tick";
    selection.EditFirstname->setText(QStringLiteral("nobody"));
    searchAgain();
    EXPECT_TRUE(gridIsEmpty());
    // The count is taken before the click because the refusal above has already left a message.
    const std::size_t before = prompts.shown().size();
    QTest::mouseClick(selection.ButtonOK, Qt::LeftButton);
    EXPECT_EQ(prompts.shown().size(), before + 1);
    EXPECT_EQ(prompts.shown().back().icon, DialogIcon::Information);
    EXPECT_TRUE(selection.isVisible());
    EXPECT_EQ(selection.result, 2);
    // The last request is the one with the first name filled in, so it must hold that criterion
    // and no lastName element.
    const std::string body = loop.service.requests("getUsers").back().body;
    EXPECT_NE(body.find("nobody"), std::string::npos);
    EXPECT_EQ(body.find("lastName"), std::string::npos) << "empty criteria are not sent";
}

TEST_F(PeopleDialogs, SearchThatFailsOrNeverAnswersShowsTheServiceMessage) {
    for (const FailingCall& c : failingCalls()) {
        SCOPED_TRACE(c.what);
        useTimeoutsFor(c);
        loop.service.clearRequests();
        // The outcome is scripted for as many tries as the client makes, so no retry can reach a
        // normal answer.
        loop.service.script("getUsers", c.outcome, ThreadOperation::maxAttempts);
        showSelection();
        EXPECT_TRUE(testsupport::showsServiceFailure(lastMessage(), front, c.cause));
        EXPECT_EQ(prompts.shown().back().icon, DialogIcon::Error);
        EXPECT_TRUE(gridIsEmpty());
        EXPECT_TRUE(selection.ButtonSearch->isEnabled());
        // Waits for the full number first, then the next check compares exactly: too few would
        // time out here, too many would fail there.
        EXPECT_TRUE(awaitRequests("getUsers", ThreadOperation::maxAttempts));
        EXPECT_EQ(loop.service.requests("getUsers").size(), std::size_t(ThreadOperation::maxAttempts))
            << "a search is retried";
        selection.close();
    }
}

TEST_F(PeopleDialogs, SearchIsDisabledWhileItRunsAndALateAnswerIsDropped) {
    // Half a second of delay keeps the search running while the buttons are checked and the dialog
    // is closed.
    loop.service.script("getUsers", analysis::Outcome(analysis::Outcome::Normal, 500));
    selection.hideAddPerson = false;
    selection.show();
    EXPECT_FALSE(selection.ButtonSearch->isEnabled());
    EXPECT_FALSE(selection.ButtonAddUser->isEnabled());
    selection.close();
    // Closing the dialog does not end the call, so the front stays busy until the answer is in.
    // The further wait gives that answer time to reach the dialog, where it has to be dropped.
    ASSERT_TRUE(testsupport::waitUntil([this] { return !front.busy(); }));
    testsupport::waitFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(selection.users().empty()) << "the answer came after the dialog closed";
    EXPECT_TRUE(prompts.shown().empty());
    // Shows that the dropped search leaves the dialog usable: a new show lists both persons and
    // enables the button again.
    showSelection();
    EXPECT_EQ(selection.users().size(), 2u);
    EXPECT_TRUE(selection.ButtonSearch->isEnabled());
}

TEST_F(PeopleDialogs, TracedStepsWriteTheirEntryAndExitLines) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString logPath = folder.filePath(QStringLiteral("trace.log"));
    // The trace goes to a file in the temporary folder and is switched on before the first show,
    // so that FormShow is logged too.
    selection.traceLog() = HVMDebug(logPath);
    selection.traceLog().setEnabled(true);
    showSelection();
    selection.AdvStringGridUsers->clickCheckBox(0, 1);
    ASSERT_NE(selection.getUserById(selection.selectedUserId()), nullptr);
    loop.service.script("getUsers", analysis::Outcome(analysis::Outcome::ServerFault),
                        ThreadOperation::maxAttempts);
    // What the log held when the failed search's box showed.
    struct LogAtTheBox : vcl::Prompts {
        LogAtTheBox(PeoplePrompts& boxes, const QString& path) : boxes(boxes), path(path) {}
        bool answerModal(vcl::Form& form) override {
            QFile log(path);
            if (log.open(QIODevice::ReadOnly))
                text = QString::fromUtf8(log.readAll());
            return boxes.answerModal(form);
        }
        PeoplePrompts& boxes;
        QString path;
        QString text;
    } atTheBox(prompts, logPath);
    {
        // Replaces the fixture's prompts for this block, so the failing search's box goes through
        // atTheBox.
        vcl::ScopedPrompts scoped(atTheBox);
        searchAgain();
    }
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // Each ending's lines bracket its work: the grid's fill, the box.
    const auto line = [](const char* verb, const char* step) {
        return QStringLiteral(" --- ") + QLatin1String(verb) + QStringLiteral(" TFormUserSelection::") +
               QLatin1String(step) + u'\n';
    };
    // Each lookup starts from the position of the entry line, so the fill has to lie between
    // entering and leaving the same getUsersSucceed step.
    const qsizetype succeeded = text.indexOf(line("Entering", "getUsersSucceed"));
    const qsizetype filled = text.indexOf(line("Entering", "fillAdvStringGridUsers"), succeeded);
    EXPECT_GT(filled, succeeded);
    EXPECT_GT(text.indexOf(line("Leaving", "getUsersSucceed"), succeeded), filled);
    EXPECT_TRUE(atTheBox.text.contains(line("Entering", "getUsersFailed")));
    EXPECT_FALSE(atTheBox.text.contains(line("Leaving", "getUsersFailed")))
        << "the trace left before the box";
    for (const char* step : {"FormShow", "clearSearchFieldsAndResults", "ButtonSearchClick",
                             "getUsersSucceed", "fillAdvStringGridUsers", "AdvStringGridUsersCanEditCell",
                             "AdvStringGridUsersCheckBoxClick", "getUserById", "getUsersFailed"}) {
        SCOPED_TRACE(step);
        const QString name = QStringLiteral("TFormUserSelection::") + QLatin1String(step) + u'\n';
        // Looks for the exit line after the first entry line, so an exit alone or one written too
        // early does not pass.
        const qsizetype entered = text.indexOf(QStringLiteral(" --- Entering ") + name);
        EXPECT_GE(entered, 0);
        EXPECT_GT(text.indexOf(QStringLiteral(" --- Leaving ") + name, entered), entered);
    }
}

TEST_F(PeopleDialogs, AddPersonButtonFollowsEachShow) {
    // Alternates the flag so that both changes occur, hidden to shown and shown to hidden; a state
    // kept from an earlier show would fail.
    for (bool hide : {true, false, true, false}) {
        SCOPED_TRACE(hide);
        showSelection(hide);
        EXPECT_EQ(selection.ButtonAddUser->isVisibleTo(&selection), !hide);
        EXPECT_EQ(selection.ButtonAddUser->text(), QStringLiteral("Add new person..."));
        selection.close();
    }
}

// Follows a new person from the selection dialog to the service's store: the entry is typed in
// feet, inches and pounds, the person is created first, and the converted details follow in a
// second call.
TEST_F(PeopleDialogs, AddedPersonIsCreatedThenGetsConvertedDetails) {
    // Set before the add dialog opens, since this test fills the feet, inch and pound fields.
    unitsOption = 1;
    // With the clock at 14 June 2024 this person is one day short of 34.
    prompts.birthDate = QDate(1990, 6, 15);
    prompts.fillNewPerson = [](TFormAddHealthUser& dialog) {
        dialog.EditFirstname->setText(QStringLiteral("Åsa"));
        dialog.EditLastname->setText(QStringLiteral("Øster-李"));
        dialog.EditEmail->setText(QStringLiteral("asa@example.org"));
        dialog.ButtonDoB->click();
        dialog.ComboBoxGender->setCurrentIndex(2);
        dialog.ComboBoxActClass->setCurrentIndex(13);
        dialog.EditHeightFeet->setText(QStringLiteral("5"));
        dialog.EditHeightInch->setText(QStringLiteral("11"));
        dialog.EditWeightPounds->setText(QStringLiteral("80"));
    };
    showSelection();
    const std::size_t before = personCount();
    loop.service.clearRequests();
    // The checks follow without waiting, so the add dialog's whole run, both calls included, has
    // to take place within this click.
    QTest::mouseClick(selection.ButtonAddUser, Qt::LeftButton);

    // The order counts: setPersonalInfo needs the id that updateUser gives. The list also shows
    // that no new search was sent.
    EXPECT_EQ(operations(), (std::vector<std::string>{"updateUser", "setPersonalInfo"}));
    EXPECT_FALSE(selection.isVisible());
    EXPECT_EQ(selection.result, 1);
    ASSERT_EQ(personCount(), before + 1);
    const std::int64_t id = selection.selectedUserId();
    ASSERT_NE(id, 0);
    ASSERT_NE(selection.getUserById(id), nullptr);
    EXPECT_EQ(shownName(*selection.getUserById(id)), QStringLiteral("Åsa Øster-李"));
    const analysis::Person stored = person(id);
    EXPECT_EQ(stored.firstName, "Åsa");
    EXPECT_EQ(stored.lastName, "Øster-李");
    EXPECT_EQ(stored.email, "asa@example.org");
    const analysis::PersonDetails& details = stored.details;
    ASSERT_TRUE(details.height && details.weight);
    // 5 ft 11 in is 152.4 + 27.94 = 180.34 cm, and 80 lb is about 36.287 kg. The tolerance allows
    // for rounding in the floating-point sums.
    EXPECT_NEAR(*details.height, 5 * 30.48 + 11 * 2.54, 1e-9);
    EXPECT_NEAR(*details.weight, 80 * 0.45359237, 1e-9);
    EXPECT_EQ(details.isMale, false);
    EXPECT_EQ(details.activityClass, 95);
    EXPECT_EQ(details.maxHR, 189.0);
    EXPECT_TRUE(details.birthDate);
    // Fields left blank must stay unset in the store and not arrive as zero or empty text.
    EXPECT_FALSE(details.notes || details.medication || details.minHR || details.maxVO2);
}

TEST_F(PeopleDialogs, DetailsFailureThenRetryCreatesNoSecondPerson) {
    // The faults cover all tries of the first call for the details, so the submit below fails and
    // the second one meets a normal answer.
    loop.service.script("setPersonalInfo", analysis::Outcome(analysis::Outcome::ServerFault),
                        ThreadOperation::maxAttempts);
    const std::size_t before = personCount();
    submitNewPerson([](TFormAddHealthUser& dialog) {
        dialog.EditFirstname->setText(QStringLiteral("Retry"));
        dialog.EditHeightCm->setText(QStringLiteral("170"));
    });
    EXPECT_TRUE(testsupport::showsServiceFailure(lastMessage(), front, ServiceFailureKind::ServiceFault));
    EXPECT_TRUE(addPerson.isVisible());
    EXPECT_EQ(personCount(), before + 1) << "the person exists without details";
    // The dialog is still open with the name and the height 170 in it; just the weight is added.
    // The stored details at the end therefore hold values from both tries.
    submitNewPerson([](TFormAddHealthUser& dialog) { dialog.EditWeightKg->setText(QStringLiteral("64")); });
    EXPECT_FALSE(addPerson.isVisible());
    EXPECT_EQ(addPerson.result, 1);
    EXPECT_EQ(personCount(), before + 1);
    // One updateUser request over both submits shows that the second went straight to the details.
    EXPECT_EQ(loop.service.requests("updateUser").size(), 1u);
    const analysis::Person stored = person(addPerson.user().userId);
    EXPECT_EQ(stored.firstName, "Retry");
    EXPECT_EQ(stored.details.height, 170.0);
    EXPECT_EQ(stored.details.weight, 64.0);
}

// Unlike a search, a create is not repeated after a fault or a time-out, because the service may
// already have stored the person and a second request could add another.
TEST_F(PeopleDialogs, CreateThatFailsOrNeverAnswersIsSentOnce) {
    for (const FailingCall& c : failingCalls()) {
        SCOPED_TRACE(c.what);
        useTimeoutsFor(c);
        loop.service.clearRequests();
        // Scripted for as many outcomes as a retried call would use, so that a wrong repeat would
        // fail too and be counted.
        loop.service.script("updateUser", c.outcome, ThreadOperation::maxAttempts);
        const std::size_t messages = prompts.shown().size();
        submitNewPerson(
            [](TFormAddHealthUser& dialog) { dialog.EditEmail->setText(QStringLiteral("x@example.org")); });
        EXPECT_TRUE(awaitRequests("updateUser", 1));
        EXPECT_EQ(loop.service.requests("updateUser").size(), 1u) << "a create that reached the service";
        EXPECT_EQ(prompts.shown().size(), messages + 1);
        EXPECT_TRUE(testsupport::showsServiceFailure(lastMessage(), front, c.cause));
        EXPECT_TRUE(addPerson.isVisible());
        EXPECT_TRUE(addPerson.HVMButtonOK->isEnabled());
        // A create sent once leaves outcomes unused; they are removed so that they cannot reach
        // the next case.
        loop.service.clearScript();
        addPerson.close();
        EXPECT_EQ(addPerson.result, 2);
    }
}

TEST_F(PeopleDialogs, RefusedEntryShowsItsMessageAndSendsNothing) {
    addPerson.show();
    addPerson.EditFirstname->setText(QStringLiteral("Young"));
    // At the fixed clock this person is four years old, which the dialog refuses.
    prompts.birthDate = QDate(2020, 1, 1);
    addPerson.ButtonDoB->click();
    ASSERT_FALSE(addPerson.EditDoB->text().isEmpty());
    loop.service.clearRequests();
    QTest::mouseClick(addPerson.HVMButtonOK, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), QStringList{testsupport::englishText("form_add_user_text18")});
    EXPECT_EQ(prompts.shown().back().title, QStringLiteral("Add new person"));
    // The first opening was the button click, the second follows the refusal message.
    EXPECT_EQ(prompts.dateDialogs, 2) << "the date dialog opens again";
    // Without a date the scripted date dialog is cancelled.
    prompts.birthDate.reset();
    addPerson.ButtonDoB->click();
    EXPECT_TRUE(addPerson.EditDoB->text().isEmpty()) << "cancelling the date dialog removes the date";
    EXPECT_TRUE(loop.service.requests().empty());
}

TEST_F(PeopleDialogs, LongNamesAreCutBetweenCharacters) {
    // One character of four UTF-8 bytes, which QString holds as two code units. Cutting by bytes
    // or by code units could split it or keep too few.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8C\xB2");
    submitNewPerson([&](TFormAddHealthUser& dialog) {
        dialog.EditFirstname->setText(emoji.repeated(100)); // 400 bytes
        dialog.EditLastname->setText(QString(200, QChar(u'ö')));
    });
    EXPECT_EQ(addPerson.result, 1);
    const analysis::Person stored = person(addPerson.user().userId);
    // The limit counts whole characters: firstNameLimit of them are kept, whatever their size in
    // bytes or code units.
    EXPECT_EQ(stored.firstName, emoji.repeated(firstNameLimit).toStdString());
    EXPECT_EQ(stored.lastName, QString(lastNameLimit, QChar(u'ö')).toStdString());
}

} // namespace
