/*
 * Tests the import from the window down to the data the service has stored. A test writes a zipped
 * document, opens the window and waits for the scan, makes choices through the row menus and
 * presses OK for the import. Results are read from the service's record of operations, its data,
 * the window's cells and labels, and the messages shown. Scripted outcomes play faults and slow
 * answers and have to be set before the calls they concern. The progress test swaps the service
 * for a fake that answers at once.
 */
#include "HvxImportJourney.h"
#include "platform/vcl/Cursor.h"
#include "testsupport/HvxCatalogue.h"
#include "testsupport/SampleAccounts.h"

#include <QTimer>

namespace {

using analysis::Outcome;

QString english(const char* id) {
    return testsupport::englishText(id);
}

// The English text up to its "%s" placeholder.
QString leadOf(const char* id) {
    // A text without the placeholder comes back whole, so a startsWith check then compares all of
    // it.
    return english(id).section(QStringLiteral("%s"), 0, 0);
}

TEST_F(HvxImportJourney, ThreePersonsGiveExactlyTheirCallsInFileOrder) {
    openAndScan(writeHvx(threePersons()));
    ASSERT_EQ(window.flow().mode(), ImportMode::PersonList);
    // The scan sends one search per person and nothing else; the rows below show what each search
    // led to.
    EXPECT_EQ(loop.operations(), QStringList({"getUsers", "getUsers", "getUsers"}));
    EXPECT_EQ(window.AdvStringGridUsers->cell(0, rowOf(QStringLiteral("Äijälä"))),
              QStringLiteral("Selected person: Anna Äijälä"));
    EXPECT_EQ(window.AdvStringGridUsers->cell(0, rowOf(QStringLiteral("Nyström"))),
              QStringLiteral("New person"));
    EXPECT_EQ(window.AdvStringGridUsers->cell(0, rowOf(QStringLiteral("Carlsson"))),
              QStringLiteral("New person"));
    choose(QStringLiteral("Carlsson"), window.MenuItemIgnore);
    EXPECT_EQ(window.AdvStringGridUsers->cell(0, rowOf(QStringLiteral("Carlsson"))),
              QStringLiteral("Ignore"));

    // Drops the scan's searches, so the list below holds the import's calls alone.
    loop.service.clearRequests();
    importAll();
    // The known person needs an upload and a journal call. The new one is created and given
    // details first, because the upload needs the id that the creation returns. The ignored third
    // person adds nothing.
    EXPECT_EQ(loop.operations(),
              QStringList({"createMeasurements", "updateJournalMarkers", "updateUser", "setPersonalInfo",
                           "createMeasurements", "updateJournalMarkers"}));
    EXPECT_TRUE(prompts.shown().empty()) << prompts.messages().join(u'|').toStdString();

    std::int64_t nilsId = 0;
    loop.service.withData([&](analysis::ServiceData& data) {
        for (const analysis::Person& person : data.persons)
            if (person.lastName == "Nyström")
                nilsId = person.userId;
        // Inside a lambda a failed ASSERT leaves the lambda only, which is enough to keep the
        // lookup below from dereferencing a person that was not found.
        ASSERT_NE(nilsId, 0);
        const analysis::Person& nils = *data.findPerson(nilsId);
        EXPECT_EQ(nils.firstName, "Nils");
        EXPECT_EQ(nils.email, "nils@example.org");
        // The identifier "NN 12 34" is stored with underscores in place of its spaces.
        EXPECT_EQ(nils.personName, "NN_12_34");
        EXPECT_TRUE(nils.manualPersonId);
        EXPECT_EQ(nils.details.height, 180.0);
        EXPECT_EQ(nils.details.weight, 80.0);
        // The file's 3.75 is stored in tenths with the rest dropped: 37.5 becomes 37, not 38.
        EXPECT_EQ(nils.details.activityClass, 37);
        // One MET is 3.5 ml/kg/min of oxygen, so a METmax of 12 gives 12 * 3.5 = 42.
        EXPECT_EQ(nils.details.maxVO2, 42.0);
        EXPECT_EQ(nils.details.isMale, true);
        EXPECT_EQ(nils.details.notes, "runner");
        EXPECT_EQ(data.persons.size(), 3u) << "only Nils is new";

        std::map<std::int64_t, std::vector<analysis::Measurement>> stored;
        for (const analysis::Measurement& m : data.measurements)
            stored[m.userId].push_back(m);
        // One of this person's two measurements is too short, so one is stored.
        ASSERT_EQ(stored[annaId].size(), 1u);
        EXPECT_EQ(stored[annaId][0].rr, std::vector<std::uint16_t>(200, 800));
        ASSERT_EQ(stored[nilsId].size(), 1u);
        EXPECT_EQ(stored[nilsId][0].rr, std::vector<std::uint16_t>(200, 750));
        // Reading stored[...] above adds an entry for a missing key, but just for these two ids. A
        // third entry would therefore be a measurement stored for someone else.
        EXPECT_EQ(stored.size(), 2u) << "nothing for the ignored person";

        // Flattens each entry to owner, kind, quality or else text, and alcohol units, with -1 for
        // none. The nap has neither quality nor text, hence the two spaces in its line, and the
        // "ä" of the note's text arrives as an underscore.
        QStringList journal;
        for (const analysis::JournalEntry& entry : data.journal)
            journal << QStringLiteral("%1 %2 %3 %4")
                           .arg(entry.userId == annaId   ? "Anna"
                                : entry.userId == nilsId ? "Nils"
                                                         : "?")
                           .arg(entry.isNote ? "note" : QString::fromStdString(entry.type))
                           .arg(QString::fromStdString(entry.quality.value_or(entry.text.value_or(""))))
                           .arg(entry.alcoholUnits.value_or(-1));
        EXPECT_EQ(journal, QStringList({"Anna Nap  -1", "Anna note Hyv_ 2", "Nils Work good -1"}));
    });

    // The skipped list: what and why.
    ASSERT_EQ(window.flow().mode(), ImportMode::SkippedList);
    ASSERT_TRUE(window.GroupBoxSkip->isVisible());
    const vcl::StringGrid& skipped = *window.AdvStringGridSkippedMeasurements;
    // A header row and the two skipped measurements.
    ASSERT_EQ(skipped.rowCount(), 3);
    EXPECT_EQ(skipped.cell(0, 1), QStringLiteral("Anna Äijälä"));
    // 100 beats of 800 ms are 80 s.
    EXPECT_EQ(skipped.cell(2, 1), QStringLiteral("00:01:20"));
    EXPECT_EQ(skipped.cell(3, 1), QStringLiteral("Duration"));
    // This measurement names no owner inside, so the name comes from the person it stands under.
    EXPECT_EQ(skipped.cell(0, 2), QStringLiteral("Nils Nyström"));
    EXPECT_EQ(skipped.cell(1, 2), TDateTime::encode(1989, 12, 31, 23, 59, 59).toDisplayText());
    EXPECT_EQ(skipped.cell(3, 2), QStringLiteral("Start time"));

    // Read before the window closes, so the check afterwards has the path of the folder that was
    // in use.
    const QString folder = window.flow().extractDir();
    EXPECT_TRUE(QDir(folder).exists());
    // In the skipped list the same button closes the window instead of starting an import.
    QTest::mouseClick(window.ButtonOK, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([this] { return !window.isVisible(); }));
    EXPECT_FALSE(QDir(folder).exists()) << "the working folder goes with the window";
}

// A second import of the same file finds the person the first one created: no second person.
TEST_F(HvxImportJourney, APersonAlreadyOnTheServiceIsNotCreatedAgain) {
    const QString path = writeHvx(threePersons());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Cleared in each round, so the check after the loop sees the second round's calls only.
        loop.service.clearRequests();
        openAndScan(path);
        ASSERT_EQ(window.flow().mode(), ImportMode::PersonList);
        choose(QStringLiteral("Carlsson"), window.MenuItemIgnore);
        importAll();
        QTest::mouseClick(window.ButtonOK, Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([this] { return !window.isVisible(); }));
    }
    EXPECT_FALSE(loop.operations().contains(QStringLiteral("updateUser")));
    loop.service.withData([](analysis::ServiceData& data) {
        // The first round's new person is the third on the service, and the second round adds
        // none.
        EXPECT_EQ(data.persons.size(), 3u);
        std::map<std::int64_t, int> uploads;
        for (const analysis::Measurement& m : data.measurements)
            ++uploads[m.userId];
        for (const auto& [userId, count] : uploads)
            EXPECT_EQ(count, 2) << userId;
    });
}

TEST_F(HvxImportJourney, ThePersonChosenInTheSelectionGetsTheMeasurementsAndACancelMakesANewPerson) {
    openAndScan(writeHvx(threePersons()));
    // The environment's selectPerson returns this member as it is when the menu item is triggered,
    // so it is set before choose.
    chosenPerson = TFormHvxReader::ChosenPerson{11, QStringLiteral("Bert Berg")};
    choose(QStringLiteral("Carlsson"), window.MenuItemSelectPerson);
    EXPECT_EQ(window.AdvStringGridUsers->cell(0, rowOf(QStringLiteral("Carlsson"))),
              QStringLiteral("Selected person: Bert Berg"));
    chosenPerson.reset();
    // This person was matched by the scan. A cancelled selection does not bring the match back but
    // turns the row into a new person.
    choose(QStringLiteral("Äijälä"), window.MenuItemSelectPerson);
    EXPECT_EQ(window.AdvStringGridUsers->cell(0, rowOf(QStringLiteral("Äijälä"))),
              QStringLiteral("New person"));
    // With the other two ignored, the one stored measurement can only be the third person's.
    choose(QStringLiteral("Äijälä"), window.MenuItemIgnore);
    choose(QStringLiteral("Nyström"), window.MenuItemIgnore);
    importAll();
    loop.service.withData([](analysis::ServiceData& data) {
        ASSERT_EQ(data.measurements.size(), 1u);
        EXPECT_EQ(data.measurements[0].userId, 11);
    });
}

// A failed call of each kind ends the pass with the message; nothing is sent after it.
TEST_F(HvxImportJourney, AFaultAtEachCallKindClosesWithTheMessageAndSendsNothingMore) {
    const QString path = writeHvx(threePersons());
    const struct {
        const char* operation;
        Outcome::Kind kind;
        // Marks a fault that hits the scan, after which there is no person list to import from.
        bool failsScan;
    } cases[] = {
        {"getUsers", Outcome::ServerFault, true},
        {"updateUser", Outcome::ServerFault, false},
        {"updateUser", Outcome::FaultElement, false}, // a creation that reports no success
        {"setPersonalInfo", Outcome::ServerFault, false},
        {"createMeasurements", Outcome::ServerFault, false},
        {"updateJournalMarkers", Outcome::ServerFault, false},
        {"updateJournalMarkers", Outcome::HttpError, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(int(c.kind)));
        // An earlier case may have created the new person before it failed. He would then be found
        // by the search, and updateUser, which two of the cases need, would not be sent.
        loop.service.withData([](analysis::ServiceData& data) { data = testsupport::sampleServiceData(); });
        loop.service.clearRequests();
        // Outcomes left over from the case before would otherwise hit this one.
        loop.service.clearScript();
        prompts = MessageBoxScript();
        loop.service.script(c.operation, Outcome(c.kind), 3);
        openAndScan(path);
        if (!c.failsScan) {
            ASSERT_EQ(window.flow().mode(), ImportMode::PersonList);
            importAll();
        }
        ASSERT_TRUE(testsupport::waitUntil([this] { return !window.isVisible(); }));
        // The same message is expected for each kind of call and of fault.
        EXPECT_EQ(prompts.messages(), QStringList({english("form_hvx_reader_text8")}));
        const QStringList sent = loop.operations();
        const qsizetype failed = sent.indexOf(QString::fromLatin1(c.operation));
        ASSERT_GE(failed, 0);
        // The record also holds the scan's searches, so the check starts at the first call of the
        // faulty kind. Repeats of that call are accepted; a different one means the pass went on.
        for (qsizetype i = failed; i < sent.size(); ++i)
            EXPECT_EQ(sent[i], QString::fromLatin1(c.operation)) << "a call after the failed one";
        EXPECT_NE(vcl::screenCursor(), Qt::WaitCursor);
    }
}

// An upload answered with a fault element counts as sent: the pass goes on.
TEST_F(HvxImportJourney, AnUploadAnsweredWithAFaultElementCountsAsSent) {
    loop.service.script("createMeasurements", Outcome(Outcome::FaultElement), 2);
    openAndScan(writeHvx(threePersons()));
    importAll();
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(window.flow().mode(), ImportMode::SkippedList);
    // Nobody is ignored here, so the three persons' valid measurements make three uploads. A
    // repeated upload would raise the count.
    EXPECT_EQ(loop.operations().count(QStringLiteral("createMeasurements")), 3);
    EXPECT_EQ(loop.operations().count(QStringLiteral("updateJournalMarkers")), 2) << "Carl has no journal";
}

// Every file the readers refuse ends in its message, with nothing but searches sent, and the
// working folder gone.
TEST_F(HvxImportJourney, EveryRefusedFileEndsInAClearMessage) {
    int number = 0;
    for (const testsupport::HvxFixture& fixture : testsupport::hvxCatalogue(files.path())) {
        // A document that reads as ISO-8859-1 is imported (below).
        if (fixture.status != 3 ||
            (fixture.errorKind == 3 && fixture.name.find("latin-1") != std::string::npos))
            continue;
        SCOPED_TRACE(fixture.name);
        // The running number gives each archive its own name.
        const QString archive = QDir(files.path()).filePath(QStringLiteral("refused-%1.hvx").arg(++number));
        ASSERT_TRUE(testsupport::writeHvxFixture(fixture, archive));
        loop.service.clearRequests();
        prompts = MessageBoxScript();
        openAndScan(archive);
        ASSERT_TRUE(testsupport::waitUntil([this] { return !window.isVisible(); }));
        // Checked before front() is used, and proves that a refusal is reported once.
        ASSERT_EQ(prompts.shown().size(), 1u);
        const QString shown = prompts.messages().front();
        switch (fixture.errorKind) {
        case 1:
            EXPECT_EQ(shown, english("form_hvx_reader_text4"));
            break;
        case 2:
            EXPECT_TRUE(shown.startsWith(leadOf("form_hvx_reader_text3"))) << shown.toStdString();
            break;
        case 3:
            EXPECT_TRUE(shown.startsWith(leadOf("form_hvx_reader_text5"))) << shown.toStdString();
            // The placeholder takes two characters, so a message with an empty cause is exactly
            // the text's length less 2. Anything longer has a cause in it.
            EXPECT_GT(shown.size(), english("form_hvx_reader_text5").size() - 2) << "names the cause";
            // Where the fixture names a text for the cause, the message must hold that text with
            // the line number filled in.
            if (!fixture.errorTextId.empty()) {
                EXPECT_TRUE(
                    shown.contains(english(fixture.errorTextId.c_str())
                                       .replace(QStringLiteral("%s"), QString::number(fixture.errorLine))))
                    << shown.toStdString();
            }
            break;
        default:
            EXPECT_TRUE(shown.startsWith(leadOf("form_hvx_reader_text6"))) << shown.toStdString();
        }
        // The scan searches for persons as it reads, so searches may have gone out before the
        // refused place was reached.
        for (const QString& operation : loop.operations())
            EXPECT_EQ(operation, QStringLiteral("getUsers"));
        EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
}

// The scan reads the whole file: one refused at a person's second measurement is refused before
// anything is sent, naming its line; the same file put right imports each measurement once.
TEST_F(HvxImportJourney, AFileRefusedAtItsSecondMeasurementSendsNothing) {
    using testsupport::hvxMeasurement;
    auto file = [](const std::string& secondBeat) {
        // The line break moves the second measurement to the next line, so the reported line tells
        // it from the first. The extra beat is the only difference between the two files.
        return testsupport::hvxDocument(testsupport::hvxPerson(
            annaBackground(),
            hvxMeasurement("11.09.2015", "07:05:30", 200, 800) + "\n" +
                hvxMeasurement("12.09.2015", "07:05:30", 200, 800, "<RR>" + secondBeat + "</RR>")));
    };
    openAndScan(writeHvx(file("x800")));
    ASSERT_NE(window.flow().mode(), ImportMode::PersonList) << "the scan passed the refused measurement";
    ASSERT_TRUE(testsupport::waitUntil([this] { return !window.isVisible(); }));
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().front().contains(english("form_hvx_reader_text29").replace("%s", "4")))
        << prompts.messages().front().toStdString();
    // The person's search went out before the bad beat was read, but no upload did.
    EXPECT_EQ(loop.operations(), QStringList({"getUsers"}));

    loop.service.clearRequests();
    prompts = MessageBoxScript();
    openAndScan(writeHvx(file("800"), QStringLiteral("put-right.hvx")));
    ASSERT_EQ(window.flow().mode(), ImportMode::PersonList);
    importAll();
    EXPECT_EQ(loop.operations(), QStringList({"getUsers", "createMeasurements", "createMeasurements"}));
    loop.service.withData([](analysis::ServiceData& data) {
        ASSERT_EQ(data.measurements.size(), 2u);
        EXPECT_EQ(data.measurements[0].rr.size(), 200u);
        // The second measurement has its 200 beats and the extra one. Different sizes and start
        // times show that two measurements were stored, not one of them twice.
        EXPECT_EQ(data.measurements[1].rr.size(), 201u);
        EXPECT_NE(data.measurements[0].startTimeTz, data.measurements[1].startTimeTz);
    });
}

TEST_F(HvxImportJourney, AFileValidOnlyAsLatin1IsScannedWithoutAWord) {
    // The byte E4 followed by "k" is not valid UTF-8, although the header claims that encoding; in
    // ISO-8859-1 it is "ä".
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Hvx><Person><PersonBackgroundInfo>"
                            "<Firstname>M\xE4kinen</Firstname><Lastname>X</Lastname></PersonBackgroundInfo>"
                            "</Person></Hvx>";
    openAndScan(writeHvx(xml));
    EXPECT_TRUE(prompts.shown().empty());
    ASSERT_EQ(window.flow().mode(), ImportMode::PersonList);
    // Row 0 is the header, so the first person stands in row 1.
    EXPECT_EQ(window.AdvStringGridUsers->cell(1, 1), QStringLiteral("Mäkinen"));
}

TEST_F(HvxImportJourney, AFileWithoutPersonsSaysSo) {
    openAndScan(writeHvx(testsupport::hvxDocument("")));
    ASSERT_TRUE(testsupport::waitUntil([this] { return !window.isVisible(); }));
    // An empty document is a valid file, so it gets a message of its own and not one of the
    // reading errors.
    EXPECT_EQ(prompts.messages(), QStringList({english("form_hvx_reader_text9")}));
}

TEST_F(HvxImportJourney, AbortDuringTheScanClosesAfterTheRunningSearch) {
    const QString path = writeHvx(threePersons());
    // A slow answer keeps the first search running while the test tries to close and then aborts.
    loop.service.script("getUsers", Outcome(Outcome::Normal, 1500));
    window.hvxPath = path;
    // Shown directly because openAndScan would wait for the end of the scan.
    window.show();
    // Without this wait the abort could come before the first search was sent, and the list
    // expected below would be empty.
    ASSERT_TRUE(testsupport::waitUntil([this] { return !loop.operations().isEmpty(); }));
    EXPECT_EQ(window.LabelItemsRemainingCount->text(), QStringLiteral("1"));
    window.close();
    EXPECT_TRUE(window.isVisible()) << "no close while the scan runs";
    QTest::mouseClick(window.ButtonAbort, Qt::LeftButton);
    EXPECT_FALSE(window.ButtonAbort->isEnabled());
    EXPECT_EQ(window.ButtonAbort->text(), QStringLiteral("Aborting..."));
    ASSERT_TRUE(testsupport::waitUntil([this] { return !window.isVisible(); }));
    // The running search is allowed to finish, and the other two persons are not searched for.
    EXPECT_EQ(loop.operations(), QStringList({"getUsers"}));
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_NE(vcl::screenCursor(), Qt::WaitCursor);

    // The next import starts with an enabled Abort.
    window.hvxPath = path;
    window.show();
    EXPECT_TRUE(window.ButtonAbort->isEnabled());
    EXPECT_EQ(window.ButtonAbort->text(), QStringLiteral("Abort"));
    waitWhileRunning();
    EXPECT_EQ(window.flow().mode(), ImportMode::PersonList);
}

TEST_F(HvxImportJourney, AbortDuringTheImportSendsNothingAfterTheRunningUpload) {
    openAndScan(writeHvx(threePersons()));
    loop.service.clearRequests();
    loop.service.script("createMeasurements", Outcome(Outcome::Normal, 1500));
    QTest::mouseClick(window.ButtonOK, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil(
        [this] { return loop.operations().contains(QStringLiteral("createMeasurements")); }));
    // The person being uploaded still counts as remaining.
    EXPECT_EQ(window.LabelItemsRemainingCount->text(), QStringLiteral("3"));
    QTest::mouseClick(window.ButtonAbort, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([this] { return !window.isVisible(); }));
    // The first person's journal call is missing too: the abort takes effect between two calls of
    // one person, not just between persons.
    EXPECT_EQ(loop.operations(), QStringList({"createMeasurements"}));
    EXPECT_TRUE(prompts.shown().empty());
}

// Answers every call at once through the event loop: a new person for every search.
class InstantServices : public HvxImportServices {
public:
    explicit InstantServices(QObject* context) : context_(context) {}
    // Leaves the user list untouched, which means no match. Posting the continuation returns to
    // the event loop between two persons; calling it here would run the next step inside this
    // call.
    bool getUsers(const QString*, const QString*, const TDateTime*, std::vector<User*>*,
                  Continuation onSuccess, Continuation) override {
        ++searches;
        vcl::postToUiThread(std::move(onSuccess), context_);
        return true;
    }
    // This call and the three below fail on purpose: the fake serves a scan, and an import started
    // on it would end at its first call.
    bool updateUser(const User*, std::int64_t*, bool*, Continuation, Continuation onFailure) override {
        vcl::postToUiThread(std::move(onFailure), context_);
        return true;
    }
    bool setPersonalInfo(std::int64_t, const PersonalInfo*, Continuation, Continuation onFailure) override {
        vcl::postToUiThread(std::move(onFailure), context_);
        return true;
    }
    bool uploadMeasurements(const std::int64_t*, const std::vector<IbiDataElement>*, Continuation,
                            Continuation onFailure) override {
        vcl::postToUiThread(std::move(onFailure), context_);
        return true;
    }
    bool createJournalMarkers(const std::int64_t*, const std::vector<JournalMarker*>*,
                              const std::vector<JournalNote*>*, Continuation,
                              Continuation onFailure) override {
        vcl::postToUiThread(std::move(onFailure), context_);
        return true;
    }
    int searches = 0;

private:
    QObject* context_;
};

// Two hundred persons: the count grows person by person while the window keeps answering.
TEST_F(HvxImportJourney, TwoHundredPersonsShowProgressWhileTheWindowAnswers) {
    std::string body;
    for (int i = 0; i < 200; ++i)
        body += testsupport::hvxPerson("<Firstname>P" + std::to_string(i) + "</Firstname><Lastname>L" +
                                           std::to_string(i) + "</Lastname>",
                                       testsupport::hvxMeasurement("11.09.2015", "07:05:30", 300, 800));
    InstantServices instant(&window);
    HvxImportFlow::Environment environment = flowEnvironment();
    environment.services = &instant;
    // The selection function stays empty, as this test opens no row menu.
    window.setEnvironment({environment, {}});

    QSet<QString> counts;
    int ticks = 0;
    QTimer watch;
    // Samples the label from the event loop, so a tick is possible only while the window can
    // answer. The set keeps distinct texts: a count that appeared only at the end would leave one
    // or two.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++ticks;
        counts.insert(window.LabelItemsRemainingCount->text());
    });
    watch.start(1);
    openAndScan(writeHvx(testsupport::hvxDocument(body)));
    watch.stop();
    EXPECT_EQ(instant.searches, 200);
    EXPECT_EQ(window.LabelItemsRemainingCount->text(), QStringLiteral("200"));
    EXPECT_GT(counts.size(), 10) << "the count shown as it grows";
    EXPECT_GT(ticks, 10) << "the event loop ran during the scan";
    ASSERT_EQ(window.flow().mode(), ImportMode::PersonList);
    // 200 persons and the header row.
    EXPECT_EQ(window.AdvStringGridUsers->rowCount(), 201);
}

} // namespace
