#pragma once

#include "accounts/people/TFormUserSelection.h"
#include "accounts/people/ThreadedPeopleServices.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/UiThread.h"
#include "recorders/DBApiMergeOptions.h"
#include "recorders/reading/HeaderService.h"
#include "recorders/reading/TFormHartwatchReader.h"
#include "recorders/reading/TFormNewHartwatchReader.h"
#include "recorders/reading/TIbiDeviceReader.h"
#include "recorders/reading/UiDispatcher.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/options/DBApi.h"
#include "testsupport/EraseRefusals.h"
#include "testsupport/LoopbackFront.h"
#include "testsupport/OptionsDatabaseFixture.h"
#include "testsupport/QStringPrinting.h"
#include "testsupport/RecordingSleeper.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/Waiting.h"
#include "testsupport/Windows.h"
#include "webservice/Conversions.h"
#include "workflows/association/TFormAssessmentSelection.h"
#include "workflows/association/TFormUploadAssociation.h"
#include "workflows/association/ThreadedAssociationServices.h"
#include "workflows/association/UserDisplayName.h"
#include "workflows/upload/FacadeRecorderAccess.h"
#include "workflows/upload/TFormMultiUser.h"
#include "workflows/upload/ThreadedUploadServices.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gmock/gmock.h>
#include <optional>

// Boxes answered as MessageBoxScript does; the association, person and reader windows are shown
// for real and acted on as a user would.
class JourneyPrompts : public MessageBoxScript {
public:
    bool answerModal(vcl::Form& form) override {
        if (auto* dialog = qobject_cast<TFormUploadAssociation*>(&form)) {
            QTimer::singleShot(0, dialog, [this, dialog] {
                if (onUploadAssociation)
                    onUploadAssociation(*dialog);
            });
            return false;
        }
        if (auto* dialog = qobject_cast<TFormUserSelection*>(&form)) {
            QTimer::singleShot(0, dialog, [this, dialog] { choosePerson(*dialog); });
            return false;
        }
        if (auto* reader = qobject_cast<TFormNewHartwatchReader*>(&form); reader && onReader) {
            QTimer::singleShot(0, reader, [this, reader] { onReader(*reader); });
            return false;
        }
        if (qobject_cast<TFormHVMDialog*>(&form) && onBox)
            onBox(static_cast<TFormHVMDialog&>(form));
        return MessageBoxScript::answerModal(form);
    }

    std::function<void(TFormUploadAssociation&)> onUploadAssociation;
    std::function<void(TFormHVMDialog&)> onBox;
    // The HW2 reader window, when the user acts on its list; else it goes its own way.
    std::function<void(TFormNewHartwatchReader&)> onReader;
    // The person the user searches for by last name and ticks.
    QString personLastName;

private:
    void choosePerson(TFormUserSelection& dialog) {
        // The dialog searches afresh when shown; the user types once that search has ended.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !dialog.searching(); }));
        dialog.EditLastname->setText(personLastName);
        QTest::mouseClick(dialog.ButtonSearch, Qt::LeftButton);
        EXPECT_TRUE(
            testsupport::waitUntil([&] { return !dialog.searching() && dialog.users().size() == 1; }));
        dialog.AdvStringGridUsers->clickCheckBox(0, 1);
        QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
    }
};

// The real single-device upload window with the real association, person and reader windows of
// both recorder generations, the real reading facade and driver libraries against simulated
// recorders, and the loopback analysis service over HTTPS through the asynchronous front.
//
// The service knows person 10 ("AA-1") with assessment 100, for which recorders HW2-0042 and
// HV004711 are reserved, and person 13 ("Dora Dahl") without assessments. HW2 recorder HW2-0042
// holds log 7 (08:00, already on the service) and log 9 (11:00, new); the first-generation
// recorder (plugged in by the tests that want it) holds a log of the length of one already on
// the service and a new one.
class UploadJourney : public testsupport::LoopbackFront<testsupport::OptionsDatabaseFixture> {
protected:
    static constexpr const char* reservedSerial = "HW2-0042";
    static constexpr const char* reservedFirstGenerationSerial = "HV004711";
    // Measurements the service holds before a test; the others are what the test uploaded.
    static constexpr std::int64_t storedHw2Log = 500;
    static constexpr std::int64_t storedFirstGenerationLog = 501;

    void SetUp() override {
        LoopbackFront::SetUp();
        db.open(path);
        db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
        db.setInt(QStringLiteral("UseMergeTool"), 2);
        ASSERT_TRUE(backups.isValid());

        plugReservedRecorder();
        seedService();

        FormUploadAssociation = &association;
        FormUserSelection = &userSelection;
        FormAssessmentSelection = &assessmentSelection;
        association.setServices(&associationServices);
        assessmentSelection.setServices(&associationServices);
        userSelection.setEnvironment({&peopleServices, userDisplayName, nullptr});

        TFormNewHartwatchReader::Environment readerEnvironment;
        readerEnvironment.api = &hw2Driver();
        readerEnvironment.options = &db;
        readerEnvironment.mergeOptions = &mergeOptions;
        readerEnvironment.standardBias = [] { return -120; };
        readerEnvironment.isValidStart = [](TDateTime start) { return common().isValidStartTime(start); };
        readerEnvironment.backupFolder = [this](const QString&, std::int64_t) { return backups.path(); };
        hw2Reader.setEnvironment(readerEnvironment);

        TFormHartwatchReader::Environment firstEnvironment;
        firstEnvironment.api = &hmoorDriver();
        firstEnvironment.sleeper = &sleeper;
        firstEnvironment.options = &db;
        firstEnvironment.mergeOptions = &mergeOptions;
        firstEnvironment.standardBias = [] { return 0; };
        firstEnvironment.isValidStart = readerEnvironment.isValidStart;
        firstEnvironment.backupFolder = readerEnvironment.backupFolder;
        firstGenerationReader.setEnvironment(firstEnvironment);

        window.setEnvironment(
            {&uploadServices, &recorderAccess, &dialogs,
             [this] { return db.getBool(QStringLiteral("AskMultiUploadDeviceQuestion"), true); },
             [this](bool ask) { db.setBool(QStringLiteral("AskMultiUploadDeviceQuestion"), ask); },
             [this](MultiUserFlow::Closure call) { vcl::postToUiThread(std::move(call), &window); }});
        window.OnProcessFinished = [this](QObject*) { ++finished; };
        prompts.onUploadAssociation = [](TFormUploadAssociation& d) {
            QTest::mouseClick(d.ButtonAssociation, Qt::LeftButton);
        };
        prompts.personLastName = QStringLiteral("Dahl");
    }

    void TearDown() override {
        LoopbackFront::TearDown();
        FormUploadAssociation = nullptr;
        FormUserSelection = nullptr;
        FormAssessmentSelection = nullptr;
    }

    // The association data set with person 13, the first-generation recorder's reservation, and
    // for person 10 HW2 log 7 and a first-generation log of the first log's length.
    void seedService() {
        loop.service.withData([](analysis::ServiceData& data) {
            data = testsupport::associationServiceData();
            analysis::Person dora;
            dora.userId = 13;
            dora.firstName = "Dora";
            dora.lastName = "Dahl";
            data.persons.push_back(dora);
            data.reservations.push_back({reservedFirstGenerationSerial, 10, 100, 1262390400000});
            analysis::Measurement stored;
            stored.measurementId = storedHw2Log;
            stored.userId = 10;
            stored.startTimeTz = dateTimeToEpochMs(at(8));
            stored.rr = measurement(7, 8, 200).expected.beats;
            data.measurements.push_back(stored);
            stored.measurementId = storedFirstGenerationLog;
            stored.startTimeTz = dateTimeToEpochMs(TDateTime::encode(2014, 3, 5, 7, 0, 0));
            stored.rr = firstGenerationStoredBeats();
            data.measurements.push_back(stored);
        });
    }

    // The reserved recorder with logs 7 and 9 (or 9 alone), in place of any recorder of that
    // serial.
    void plugReservedRecorder(bool withLogOnService = true) {
        sim.simulator.removeRecorder(reservedSerial);
        firstRecorder = sim.simulator.addRecorder(reservedSerial);
        if (withLogOnService)
            firstRecorder->addMeasurement(measurement(7, 8, 200));
        firstRecorder->addMeasurement(measurement(9, 11, 250));
    }

    static TDateTime at(int hour) { return TDateTime::encode(2024, 3, 5, hour, 0, 0); }

    // A log of 2024-03-05 from the hour, listed for an hour, with beats of 800 ms and 14-bit
    // acceleration.
    static hw2sim::Measurement measurement(std::uint32_t id, int hour, int beats) {
        hw2sim::RecordingPlan plan;
        plan.beats = beats;
        plan.fourteenBit = true;
        hw2sim::Measurement m = hw2sim::makeMeasurement(id, plan);
        m.start = HW2_DeviceTime{24, 5, 3, std::uint8_t(hour), 2, 0, 0};
        m.end = HW2_DeviceTime{24, 5, 3, std::uint8_t(hour + 1), 2, 0, 0};
        return m;
    }

    // The first-generation logs: from 09:02 of the length of the one on the service (two
    // minutes), and a new one from 09:30.
    static std::vector<std::uint16_t> firstGenerationStoredBeats() {
        return std::vector<std::uint16_t>(150, 800);
    }
    static std::vector<std::uint16_t> firstGenerationNewBeats() {
        std::vector<std::uint16_t> rr;
        for (int i = 0; i < 200; ++i)
            rr.push_back(std::uint16_t(650 + i % 7 * 10));
        return rr;
    }
    static hmoorsim::RecorderState firstGenerationRecorder(bool withLogOnService = true) {
        hmoorsim::RecorderState state;
        state.serialNumber = 4711;
        if (withLogOnService)
            state.measurements.push_back(SimulatedHmoorRecorder::measurement(firstGenerationStoredBeats()));
        state.measurements.push_back(SimulatedHmoorRecorder::measurement(firstGenerationNewBeats(), 30));
        return state;
    }

    // The main window's search for the generation, then the window's sequence; waits until the
    // sequence waits for the user or has ended.
    void startSequence(int deviceType = TIbiDeviceReader::SecondGeneration) {
        bool found = false;
        reader.OnSearchComplete = [&] { found = true; };
        if (deviceType == TIbiDeviceReader::FirstGeneration)
            reader.findHavelmoorDevice();
        else
            reader.findNewHavelmoorDevice();
        ASSERT_TRUE(testsupport::waitUntil([&] { return found; }, std::chrono::seconds(30)));
        ASSERT_EQ(reader.searchOutcome, MeasurementsFound);
        ASSERT_TRUE(window.uploadFromDevice(deviceType));
        waitUntilCycleEnds();
    }

    void waitUntilCycleEnds() {
        ASSERT_TRUE(testsupport::waitUntil([this] { return !window.flow().cycleRunning() && !front.busy(); },
                                           std::chrono::seconds(60)));
        testsupport::waitFor(std::chrono::milliseconds(50));
    }

    // What the test uploaded for the person.
    std::vector<analysis::Measurement> storedMeasurements(std::int64_t userId) {
        std::vector<analysis::Measurement> found;
        loop.service.withData([&](analysis::ServiceData& data) {
            for (const analysis::Measurement& m : data.measurements)
                if (m.userId == userId && m.measurementId != storedHw2Log &&
                    m.measurementId != storedFirstGenerationLog)
                    found.push_back(m);
        });
        return found;
    }

    // The later cycle's upload: the one log for person 13 without an assessment, listed beside
    // the first cycle's, and the sequence still running.
    void expectUploadForDora(const char* serial, const std::vector<std::uint16_t>& rr) {
        const std::vector<analysis::Measurement> uploaded = storedMeasurements(13);
        ASSERT_EQ(uploaded.size(), 1u);
        EXPECT_EQ(uploaded[0].assessmentId, std::nullopt);
        EXPECT_EQ(uploaded[0].deviceName, std::optional<std::string>(serial));
        EXPECT_EQ(uploaded[0].rr, rr);
        EXPECT_THAT(listedNames(), testing::UnorderedElementsAre("AA-1", "Dora Dahl"));
        EXPECT_EQ(finished, 0);
    }

    // Close hides the window and ends the sequence once.
    void closeAfterUploads() {
        QTest::mouseClick(window.ButtonClose, Qt::LeftButton);
        testsupport::waitFor(std::chrono::milliseconds(100));
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(finished, 1);
    }

    // The person-name cells of the list's upload rows.
    QStringList listedNames() const {
        QStringList names;
        const vcl::StringGrid& grid = *window.AdvStringGridLogs;
        for (int row = 1; row < grid.rowCount(); ++row)
            if (!grid.isGroupRow(row) && !grid.cell(1, row).isEmpty())
                names << grid.cell(1, row);
        return names;
    }

    SimulatedHw2Recorders sim;
    std::shared_ptr<hw2sim::Recorder> firstRecorder;
    ThreadedAssociationServices associationServices{front};
    ThreadedPeopleServices peopleServices{front};
    ThreadedUploadServices uploadServices{front};
    std::unique_ptr<reading::HeaderService> headers = reading::threadedHeaderService(front);
    DBApi db;
    DBApiMergeOptions mergeOptions{db};
    QTemporaryDir backups;
    RecordingSleeper sleeper;
    JourneyPrompts prompts;
    vcl::ScopedPrompts answering{prompts};
    TFormUploadAssociation association;
    TFormUserSelection userSelection;
    TFormAssessmentSelection assessmentSelection;
    TFormNewHartwatchReader hw2Reader;
    TFormHartwatchReader firstGenerationReader;
    TIbiDeviceReader reader{
        {&firstGenerationReader, &hw2Reader, headers.get(), &reading::uiThreadDispatcher()}};
    FacadeRecorderAccess recorderAccess{reader};
    TFormMultiUser window;
    QStringList mainWindowMessages;
    std::function<void()> beforeErase;
    WindowUploadDialogs dialogs{window,
                                {[this](const QString& name, DeviceSearchOutcome outcome) {
                                     mainWindowMessages
                                         << QStringLiteral("device %1 %2").arg(name).arg(int(outcome));
                                 },
                                 [this] {
                                     mainWindowMessages << QStringLiteral("upload completed");
                                     if (beforeErase)
                                         beforeErase();
                                 },
                                 [this] { mainWindowMessages << QStringLiteral("service error"); }}};
    int finished = 0;
};
