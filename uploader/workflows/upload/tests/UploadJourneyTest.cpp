#include "UploadJourney.h"

#include <gmock/gmock.h>

namespace {

QString english(const char* id) {
    return testsupport::englishText(id);
}

QString anotherRecorderQuestion() {
    return english("form_multi_user_upload_text6") + QStringLiteral(" Hartwatch") +
           english("form_multi_user_upload_text7");
}

// A specialist uploads the reserved recorder for its person and assessment, then a second
// recorder for another person from the window, and closes it.
TEST_F(UploadJourney, TwoRecordersForTwoPeople) {
    startSequence();

    // The service got the statistics and then the one new log for the reserved person.
    EXPECT_EQ(loop.operations(), (QStringList{"getReservees", "getAssessment", "getMeasurementHeaders",
                                              "setSomeDeviceStatistics", "createMeasurements"}));
    loop.service.withData([](analysis::ServiceData& data) {
        ASSERT_EQ(data.deviceStatistics.size(), 1u);
        EXPECT_EQ(data.deviceStatistics[0].name, "HW2-0042");
        EXPECT_EQ(data.deviceStatistics[0].measurementCount, 12);
        EXPECT_EQ(data.deviceStatistics[0].totalDuration, 36000);
    });
    const std::vector<analysis::Measurement> first = storedMeasurements(10);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].assessmentId, std::optional<std::int64_t>(100));
    EXPECT_EQ(first[0].deviceName, std::optional<std::string>("HW2-0042"));
    EXPECT_EQ(first[0].deviceMajorVersion, std::optional<int>(1));
    EXPECT_EQ(first[0].deviceMinorVersion, std::optional<int>(25));
    EXPECT_EQ(first[0].startTimeTz, dateTimeToEpochMs(at(11)));
    EXPECT_EQ(first[0].rr, measurement(9, 11, 250).expected.beats);

    // Listed, and the window waits for the user. Log 7, shown without a tick box as already on
    // the service, was not stored by this read: the recorder, erased only whole, keeps both, and
    // the box names log 7 as on the service, not as unsaved.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(listedNames(), QStringList{"AA-1"});
    EXPECT_EQ(firstRecorder->measurements().size(), 2u);
    EXPECT_FALSE(hasReceived(*firstRecorder, hw2command::erase));
    EXPECT_EQ(mainWindowMessages, QStringList{"upload completed"});
    EXPECT_EQ(prompts.messages(u' '), QStringList{testsupport::logsOnServiceText({at(8)})});
    EXPECT_FALSE(prompts.messages(u' ').join(u' ').contains(testsupport::notSavedSentence()));
    EXPECT_EQ(finished, 0);

    // The second recorder, not reserved, for a person without assessments.
    sim.simulator.removeRecorder(reservedSerial);
    auto second = sim.simulator.addRecorder("HW2-0077");
    second->addMeasurement(measurement(11, 14, 220));
    loop.service.clearRequests();
    prompts.push({vcl::mrOk});
    QTest::mouseClick(window.ButtonLoadMore, Qt::LeftButton);
    waitUntilCycleEnds();

    EXPECT_EQ(prompts.messages(u' '), (QStringList{testsupport::logsOnServiceText({at(8)}),
                                                   english("form_multi_user_upload_text8")}));
    // The person list searches when shown and again for the typed name.
    EXPECT_EQ(loop.operations(),
              (QStringList{"getReservees", "getUsers", "getUsers", "getAssessments", "getMeasurementHeaders",
                           "setSomeDeviceStatistics", "createMeasurements"}));
    expectUploadForDora("HW2-0077", measurement(11, 14, 220).expected.beats);
    EXPECT_TRUE(second->measurements().empty());
    closeAfterUploads();
}

// The same journey over first-generation recorders: the one reserved for the assessment, then
// another for another person. No statistics and no firmware versions; only new logs are sent.
// The first recorder keeps its log already on the service, and so is not erased; the second,
// whose one log is sent, is.
TEST_F(UploadJourney, FirstGenerationRecordersForTwoPeople) {
    sim.simulator.removeRecorder(reservedSerial);
    std::optional<SimulatedHmoorRecorder> recorder(std::in_place, firstGenerationRecorder());
    startSequence(TIbiDeviceReader::FirstGeneration);

    EXPECT_EQ(operations(),
              (QStringList{"getReservees", "getAssessment", "getMeasurementHeaders", "createMeasurements"}));
    loop.service.withData([](analysis::ServiceData& data) { EXPECT_TRUE(data.deviceStatistics.empty()); });
    const std::vector<analysis::Measurement> first = storedMeasurements(10);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].assessmentId, std::optional<std::int64_t>(100));
    EXPECT_EQ(first[0].deviceName, std::optional<std::string>(reservedFirstGenerationSerial));
    EXPECT_EQ(first[0].deviceMajorVersion, std::nullopt);
    EXPECT_EQ(first[0].deviceMinorVersion, std::nullopt);
    EXPECT_EQ(first[0].startTimeTz, dateTimeToEpochMs(TDateTime::encode(2014, 3, 5, 9, 30, 0)));
    EXPECT_EQ(first[0].rr, firstGenerationNewBeats());

    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(listedNames(), QStringList{"AA-1"});
    EXPECT_TRUE(recorder->writes().empty());
    EXPECT_EQ(recorder->recorder.state().measurements.size(), 2u);
    EXPECT_EQ(mainWindowMessages, QStringList{"upload completed"});
    EXPECT_EQ(prompts.messages(u' '),
              QStringList{testsupport::logsOnServiceText({TDateTime::encode(2014, 3, 5, 9, 2, 0)})});
    EXPECT_FALSE(prompts.messages(u' ').join(u' ').contains(testsupport::notSavedSentence()));
    EXPECT_EQ(finished, 0);

    // Another first-generation recorder, not reserved, for a person without assessments.
    hmoorsim::RecorderState other;
    other.serialNumber = 4713;
    other.measurements = {SimulatedHmoorRecorder::measurement(firstGenerationNewBeats(), 40)};
    recorder.reset();
    recorder.emplace(other);
    loop.service.clearRequests();
    prompts.push({vcl::mrOk});
    QTest::mouseClick(window.ButtonLoadMore, Qt::LeftButton);
    waitUntilCycleEnds();

    EXPECT_EQ(operations(), (QStringList{"getReservees", "getUsers", "getUsers", "getAssessments",
                                         "getMeasurementHeaders", "createMeasurements"}));
    expectUploadForDora("HV004713", firstGenerationNewBeats());
    EXPECT_THAT(recorder->writes(), testing::ElementsAre("CGERASE"));
    EXPECT_TRUE(recorder->recorder.state().measurements.empty());
    closeAfterUploads();
}

// The upload fails: the user is told, the recorder keeps every log, and the sequence goes on to
// the another-recorder question. The upload was sent exactly once.
TEST_F(UploadJourney, FailedUploadLeavesTheRecorderAlone) {
    const struct {
        const char* name;
        analysis::Outcome outcome;
    } cases[] = {
        {"fault in the answer", analysis::Outcome(analysis::Outcome::FaultElement)},
        {"service gone mid-upload", analysis::Outcome(analysis::Outcome::Drop)},
        {"server fault", analysis::Outcome(analysis::Outcome::ServerFault, 0, "Database")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        finished = 0;
        mainWindowMessages.clear();
        seedService();
        plugReservedRecorder();
        loop.service.clearRequests();
        loop.service.script("createMeasurements", c.outcome, 3);
        prompts.push({vcl::mrNo});
        startSequence();
        loop.service.clearScript();

        EXPECT_EQ(mainWindowMessages, QStringList{"service error"});
        EXPECT_EQ(prompts.messages(u' '), QStringList{anotherRecorderQuestion()});
        EXPECT_EQ(loop.service.requests("createMeasurements").size(), 1u) << "sent again after it left";
        EXPECT_EQ(firstRecorder->measurements().size(), 2u);
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(progress.isVisible());
        EXPECT_TRUE(testsupport::waitUntil([&] { return finished == 1; }));
        prompts = JourneyPrompts();
        prompts.onUploadAssociation = [](TFormUploadAssociation& d) {
            QTest::mouseClick(d.ButtonAssociation, Qt::LeftButton);
        };
    }
}

// Between the upload and the erase the recorder goes away or another one takes its place: the
// upload stands, nothing is erased and the user hears why.
TEST_F(UploadJourney, EraseOnlyTheRecorderThatWasRead) {
    const struct {
        const char* name;
        bool plugAnother;
    } cases[] = {{"unplugged", false}, {"another recorder plugged in", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seedService();
        plugReservedRecorder(false);
        finished = 0;
        prompts = JourneyPrompts();
        prompts.onUploadAssociation = [](TFormUploadAssociation& d) {
            QTest::mouseClick(d.ButtonAssociation, Qt::LeftButton);
        };
        const std::size_t storedBefore = storedMeasurements(10).size();
        std::shared_ptr<hw2sim::Recorder> replacement;
        beforeErase = [&] {
            sim.simulator.removeRecorder(reservedSerial);
            if (c.plugAnother) {
                replacement = sim.simulator.addRecorder("HW2-0099");
                replacement->addMeasurement(measurement(21, 9, 200));
            }
        };
        startSequence();

        EXPECT_EQ(storedMeasurements(10).size(), storedBefore + 1);
        EXPECT_EQ(listedNames(), QStringList{"AA-1"});
        EXPECT_EQ(firstRecorder->measurements().size(), 1u);
        if (c.plugAnother) {
            ASSERT_TRUE(replacement);
            EXPECT_EQ(replacement->measurements().size(), 1u);
            sim.simulator.removeRecorder("HW2-0099");
        }
        EXPECT_EQ(prompts.messages(u' '), QStringList{english("form_hartwatch_reader_erase_refused")});

        QTest::mouseClick(window.ButtonClose, Qt::LeftButton);
        EXPECT_TRUE(testsupport::waitUntil([&] { return finished == 1; }));
    }
}

// The same over a first-generation recorder: another recorder answering on its port before the
// erase keeps its logs; an unplugged one is reported. The upload stands in both.
TEST_F(UploadJourney, FirstGenerationEraseOnlyTheRecorderThatWasRead) {
    sim.simulator.removeRecorder(reservedSerial);
    const struct {
        const char* name;
        bool unplug;
        const char* message;
    } cases[] = {{"another recorder on the port", false, "form_hartwatch_reader_erase_refused"},
                 {"unplugged", true, "form_hartwatch_reader_text7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seedService();
        finished = 0;
        prompts = JourneyPrompts();
        prompts.onUploadAssociation = [](TFormUploadAssociation& d) {
            QTest::mouseClick(d.ButtonAssociation, Qt::LeftButton);
        };
        std::optional<SimulatedHmoorRecorder> recorder(std::in_place, firstGenerationRecorder(false));
        beforeErase = [&] {
            if (c.unplug) {
                recorder.reset();
                return;
            }
            hmoorsim::RecorderState other = recorder->recorder.state();
            other.serialNumber = 4799;
            recorder->recorder.setState(other);
        };
        startSequence(TIbiDeviceReader::FirstGeneration);

        EXPECT_EQ(storedMeasurements(10).size(), 1u);
        EXPECT_EQ(listedNames(), QStringList{"AA-1"});
        EXPECT_EQ(prompts.messages(u' '), QStringList{english(c.message)});
        if (recorder) {
            EXPECT_TRUE(recorder->writes().empty());
            EXPECT_EQ(recorder->recorder.state().measurements.size(), 1u);
        }

        QTest::mouseClick(window.ButtonClose, Qt::LeftButton);
        EXPECT_TRUE(testsupport::waitUntil([&] { return finished == 1; }));
    }
}

// The user asks for the erase, and 11:00 is sent; the recorder, which can only be erased whole,
// keeps every log while one was not stored: 14:00 left unticked, or dropped once read as too
// short, also beside log 7 already on the service. The box names each kept log under its reason.
TEST_F(UploadJourney, ALogNotStoredKeepsTheRecorderWhole) {
    struct Case {
        const char* name;
        bool withLogOnService; // log 7, 08:00
        bool untickFourteen;   // else 14:00 is ticked but holds only about 80 s of beats
        QStringList shown;
    };
    const Case cases[] = {
        {"14:00 left unticked", false, true, {testsupport::logsNotStoredText({at(14)})}},
        {"14:00 too short once read",
         false,
         false,
         {english("form_dezuriv_reader_text24"), testsupport::logsNotStoredText({at(14)})}},
        {"14:00 too short once read, 08:00 on the service",
         true,
         false,
         {english("form_dezuriv_reader_text24"), testsupport::logsKeptText({at(14)}, {at(8)})}},
    };
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedService(); // without the 11:00 log an earlier case sent
        plugReservedRecorder(c.withLogOnService);
        firstRecorder->addMeasurement(measurement(10, 14, c.untickFourteen ? 220 : 100));
        prompts.onReader = [untick = c.untickFourteen](TFormNewHartwatchReader& reader) {
            ASSERT_TRUE(testsupport::waitUntil([&] {
                return reader.isVisible() && reader.stage() == TFormNewHartwatchReader::Stage::List;
            }));
            if (untick)
                reader.AdvStringGridLogs->clickCheckBox(0, reader.AdvStringGridLogs->rowCount() - 1);
            reader.HVMCheckBoxDeleteLogs->setChecked(true);
            reader.HVMButtonOK->click();
        };
        mainWindowMessages.clear();
        const qsizetype shownBefore = prompts.messages().size();
        startSequence();

        const std::vector<analysis::Measurement> sent = storedMeasurements(10);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].startTimeTz, dateTimeToEpochMs(at(11)));
        EXPECT_EQ(firstRecorder->measurements().size(), c.withLogOnService ? 3u : 2u);
        EXPECT_FALSE(hasReceived(*firstRecorder, hw2command::erase));
        EXPECT_EQ(mainWindowMessages, QStringList{"upload completed"});
        EXPECT_EQ(prompts.messages(u' ').mid(shownBefore), c.shown);
        closeAfterUploads();
        finished = 0;
    }
}

// The close box during the sequence acts as Close; while a cycle runs it is refused.
TEST_F(UploadJourney, CloseBoxEndsTheSequenceOnce) {
    startSequence();
    ASSERT_TRUE(window.isVisible());
    testsupport::pressCloseBox(window);
    EXPECT_TRUE(testsupport::waitUntil([&] { return finished == 1; }));
    EXPECT_FALSE(window.isVisible());
    testsupport::pressCloseBox(window);
    testsupport::waitFor(std::chrono::milliseconds(50)); // a second end would come in this time
    EXPECT_EQ(finished, 1);
}

} // namespace
