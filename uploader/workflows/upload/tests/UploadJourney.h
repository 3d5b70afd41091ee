#pragma once

#include "accounts/people/TFormUserSelection.h"
#include "accounts/people/ThreadedPeopleServices.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/UiThread.h"
#include "recorders/DBApiMergeOptions.h"
#include "recorders/reading/HeaderService.h"
#include "recorders/reading/TFormNewHartwatchReader.h"
#include "recorders/reading/TIbiDeviceReader.h"
#include "recorders/reading/UiDispatcher.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/controls/TFormProgress.h"
#include "shell/options/DBApi.h"
#include "testsupport/AssociationData.h"
#include "testsupport/Languages.h"
#include "testsupport/LoopbackService.h"
#include "testsupport/OptionsDatabaseFixture.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/Waiting.h"
#include "testsupport/Windows.h"
#include "webservice/Conversions.h"
#include "webservice/ThreadedWSApi.h"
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
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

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
        if (qobject_cast<TFormHVMDialog*>(&form) && onBox)
            onBox(static_cast<TFormHVMDialog&>(form));
        return MessageBoxScript::answerModal(form);
    }

    std::function<void(TFormUploadAssociation&)> onUploadAssociation;
    std::function<void(TFormHVMDialog&)> onBox;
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

// The real single-device upload window with the real association, person and HW2 reader windows,
// the real reading facade and HW2 driver against simulated recorders, and the loopback analysis
// service over HTTPS through the asynchronous front.
//
// The service knows person 10 ("AA-1") with assessment 100, for which recorder HW2-0042 is
// reserved, and person 13 ("Dora Dahl") without assessments. Recorder HW2-0042 holds log 7
// (08:00, already on the service) and log 9 (11:00, new).
class UploadJourney : public testsupport::OptionsDatabaseFixture {
protected:
    static constexpr const char* reservedSerial = "HW2-0042";

    UploadJourney() : loop(true) {}

    void SetUp() override {
        OptionsDatabaseFixture::SetUp();
        testsupport::useEnglishTexts();
        db.open(path);
        db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
        db.setInt(QStringLiteral("UseMergeTool"), 2);
        ASSERT_TRUE(backups.isValid());

        plugReservedRecorder();
        seedService();
        front.initialize();

        FormProgress = &progress;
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
        front.finalize();
        FormProgress = nullptr;
        FormUploadAssociation = nullptr;
        FormUserSelection = nullptr;
        FormAssessmentSelection = nullptr;
    }

    // The association data set with person 13 and log 7 already stored for person 10.
    void seedService() {
        loop.service.withData([](analysis::ServiceData& data) {
            data = testsupport::associationServiceData();
            analysis::Person dora;
            dora.userId = 13;
            dora.firstName = "Dora";
            dora.lastName = "Dahl";
            data.persons.push_back(dora);
            analysis::Measurement stored;
            stored.measurementId = 500;
            stored.userId = 10;
            stored.startTimeTz = dateTimeToEpochMs(at(8));
            stored.rr = measurement(7, 8, 200).expected.beats;
            data.measurements.push_back(stored);
        });
    }

    // The reserved recorder with logs 7 and 9, in place of any recorder of that serial.
    void plugReservedRecorder() {
        sim.simulator.removeRecorder(reservedSerial);
        firstRecorder = sim.simulator.addRecorder(reservedSerial);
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

    // The main window's search, then the window's sequence; waits until the sequence waits for
    // the user or has ended.
    void startSequence() {
        bool found = false;
        reader.OnSearchComplete = [&] { found = true; };
        reader.findNewHavelmoorDevice();
        ASSERT_TRUE(testsupport::waitUntil([&] { return found; }));
        ASSERT_EQ(reader.searchOutcome, MeasurementsFound);
        ASSERT_TRUE(window.uploadFromDevice(2));
        waitUntilCycleEnds();
    }

    void waitUntilCycleEnds() {
        ASSERT_TRUE(testsupport::waitUntil([this] { return !window.flow().cycleRunning() && !front.busy(); },
                                           std::chrono::seconds(60)));
        testsupport::waitFor(std::chrono::milliseconds(50));
    }

    std::vector<analysis::Measurement> storedMeasurements(std::int64_t userId) {
        std::vector<analysis::Measurement> found;
        loop.service.withData([&](analysis::ServiceData& data) {
            for (const analysis::Measurement& m : data.measurements)
                if (m.userId == userId && m.measurementId != 500)
                    found.push_back(m);
        });
        return found;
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
    testsupport::LoopbackService loop;
    ThreadedWSApi front{loop.api};
    ThreadedAssociationServices associationServices{front};
    ThreadedPeopleServices peopleServices{front};
    ThreadedUploadServices uploadServices{front};
    std::unique_ptr<reading::HeaderService> headers = reading::threadedHeaderService(front);
    DBApi db;
    DBApiMergeOptions mergeOptions{db};
    QTemporaryDir backups;
    JourneyPrompts prompts;
    vcl::ScopedPrompts answering{prompts};
    TFormProgress progress;
    TFormUploadAssociation association;
    TFormUserSelection userSelection;
    TFormAssessmentSelection assessmentSelection;
    TFormNewHartwatchReader hw2Reader;
    TIbiDeviceReader reader{{nullptr, &hw2Reader, headers.get(), &reading::uiThreadDispatcher()}};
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
