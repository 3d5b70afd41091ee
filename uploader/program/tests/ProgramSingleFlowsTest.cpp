// The single-user upload and the offline save as the program runs them: the real main window and
// wiring, the real HW2 driver against a simulated recorder, the HW2 reader window, the loopback
// analysis service over HTTPS and files on disk. The service's request record, the simulator and
// the disk judge what was sent, erased and saved.
#include "files/SdfReader.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/UiThread.h"
#include "program/ProgramNeighbours.h"
#include "program/ProgramWindows.h"
#include "program/mainwindow/TFormMain.h"
#include "recorders/reading/TFormHartwatchReader.h"
#include "recorders/reading/TFormNewHartwatchReader.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/options/DBApi.h"
#include "shell/windows/TFormOption.h"
#include "simulators/service/AnalysisService.h"
#include "testsupport/EraseRefusals.h"
#include "testsupport/FailingDisk.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/LackingFileSystem.h"
#include "testsupport/Languages.h"
#include "testsupport/OptionsDatabaseFixture.h"
#include "testsupport/QStringPrinting.h"
#include "testsupport/RecordedDiskSteps.h"
#include "testsupport/SampleAccounts.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/UnwritableFolders.h"
#include "testsupport/Waiting.h"
#include "testsupport/uiscript/LoginDriver.h"
#include "webservice/WSApi.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Used both to register the simulated recorder and as the text load() expects in the main window
// once the search has found it.
const QString serial = QStringLiteral("HW2SINGLE001");

// Takes its argument by value, so the caller's list stays whole. For example, {800, 0, 810}
// becomes {800, 810}. The tests apply it to the simulator's beats before comparing them with what
// was uploaded or saved, which holds no zeros.
std::vector<std::uint16_t> withoutZeros(std::vector<std::uint16_t> values) {
    values.erase(std::remove(values.begin(), values.end(), 0), values.end());
    return values;
}

// The person at the screen: ends the reader window of either generation with OK (every log
// ticked but the rows told, the erase box as told), answers the save dialog, and leaves message
// boxes at OK.
class User : public MessageBoxScript {
public:
    // Chooses the answer by the window's type. The windows driven here get their clicks posted to
    // the UI thread and false returned, so the clicks run after this call is over. With
    // scriptReader false, a reader window matches neither of the first two branches and falls
    // through to MessageBoxScript.
    bool answerModal(vcl::Form& form) override {
        if (auto* reader = qobject_cast<TFormNewHartwatchReader*>(&form); reader && scriptReader) {
            answerReader(*reader);
            return false;
        }
        if (auto* reader = qobject_cast<TFormHartwatchReader*>(&form); reader && scriptReader) {
            answerReader(*reader);
            return false;
        }
        // The login's question for the account's time zone: left without a choice.
        if (form.objectName() == QStringLiteral("FormTimeZoneSelection"))
            return true;
        // The options window: a data root through its browse button, then OK.
        if (auto* options = qobject_cast<TFormOption*>(&form)) {
            // The browse button comes first because it leads to chooseFolder(), whose answer has
            // to be in the window before OK stores the settings. A test therefore sets
            // chosenFolder before it opens the window.
            vcl::postToUiThread(
                [options] {
                    options->HVMButtonBrowseForProfileFilesRootFolder->click();
                    options->ButtonOK->click();
                },
                options);
            return false;
        }
        return MessageBoxScript::answerModal(form);
    }
    // Records the folder the program proposes before answering, so a test can check both where the
    // dialog opened and, by an empty saveFolders, that it was never asked for. The answer is a
    // folder plus a file name prefix, such as ".../group_a", to which the program adds the start
    // time and extension.
    std::optional<QString> saveFile(const vcl::SaveFileRequest& request) override {
        saveFolders << request.folder;
        return savePath;
    }
    std::optional<QString> chooseFolder(const vcl::FolderRequest&) override { return chosenFolder; }
    // Answers with an empty list, so no file is picked. The tests look only at the folder the
    // dialog was to start in.
    std::optional<QStringList> openFiles(const vcl::OpenFilesRequest& request) override {
        openFolders << request.folder;
        return QStringList();
    }

    bool scriptReader = true; // false: the window goes its own way (the automatic mode)
    bool eraseBox = true;
    std::vector<int> untickedRows; // grid rows, from 1
    QString savePath;
    QStringList saveFolders;
    QString chosenFolder;
    QStringList openFolders;

private:
    // A template because the two reader windows are separate types that share the member names
    // used here. Both need a Stage::List, the log grid, the erase box and the OK button under the
    // same names.
    template <typename Reader> void answerReader(Reader& reader) {
        // The erase choice and the unticked rows are copied into the task, so replacing or
        // changing the User afterwards does not alter a click already posted. The window itself is
        // held by reference.
        vcl::postToUiThread(
            [&reader, erase = eraseBox, unticked = untickedRows] {
                // The rows can be clicked only once the window has read the list from the
                // recorder. If that does not happen in time, the failure is recorded and nothing
                // is clicked. ADD_FAILURE does not leave the lambda, hence the return.
                if (!testsupport::waitUntil(
                        [&] { return reader.isVisible() && reader.stage() == Reader::Stage::List; })) {
                    ADD_FAILURE() << "the reader window did not list the logs";
                    return;
                }
                // A click toggles the box, so this relies on the rows starting ticked. The erase
                // box below is set outright instead, whatever state it opened in.
                for (int row : unticked)
                    reader.AdvStringGridLogs->clickCheckBox(0, row);
                reader.HVMCheckBoxDeleteLogs->setChecked(erase);
                reader.HVMButtonOK->click();
            },
            &reader);
    }
};

// Sets up the main window against a simulated recorder with two logs and a local analysis service,
// with User answering the dialogs. A test prepares the user's answers, logs in if it wants an
// upload rather than files, calls load(), and then compares the shown boxes, the service's data,
// the disk and the recorder. The fixture is built anew for each test, but within a test the login,
// the stored measurements and the user's messages carry over from one load to the next.
class ProgramSingleFlows : public testsupport::OptionsDatabaseFixture {
protected:
    // The order matters. The options database is opened before anything is stored in it, the
    // service is started before its address is asked for, and the web services are initialized
    // before WSApi gets its certificate file and address. The windows are created last, when all
    // of these are in place.
    void SetUp() override {
        OptionsDatabaseFixture::SetUp();
        ASSERT_TRUE(files.isValid());
        dbApi().open(path);
        dbApi().setString(QStringLiteral("PersonalFileSystemRootDir"), files.path());
        testsupport::useEnglishTexts();
        unsetenv("HMOORDRV_PORTS");

        ASSERT_TRUE(testsupport::certificates().valid());
        analysis::ServiceOptions options;
        options.certificateFile = testsupport::certificates().serverPem();
        options.idleTimeoutMs = 10 * 60 * 1000;
        ASSERT_TRUE(service.start(options)) << service.error();
        neighbours.initializeWebServices();
        // The service presents a test certificate, so the client is given the matching CA file.
        // Without it the HTTPS connection would not verify.
        WSApi::global().setCaFileForTests(QString::fromStdString(testsupport::certificates().caFile()));
        WSApi::global().setServerAddress(QString::fromStdString(service.baseAddress("localhost")));
        windows.createAll();

        recorder = hw2.simulator.addRecorder(serial.toStdString());
        // The tests count on this pair. The 08:00 log is the 14-bit one and comes first, the 11:00
        // log is the other kind and comes second, and the file names and grid rows expected below
        // follow from that.
        recorder->addMeasurement(measurement(1001, 8, true));
        recorder->addMeasurement(measurement(1002, 11, false));
    }

    // The web services are shut down while the options database is still open. The windows, the
    // service and the simulator are members, so they outlive this call.
    void TearDown() override {
        neighbours.finalizeWebServices();
        dbApi().close();
    }

    // About 200 beats of 800 ms (or as many as given) from the hour given on 2024-01-01, listed
    // for an hour, with acceleration.
    static hw2sim::Measurement measurement(std::uint32_t id, int hour, bool fourteenBit, int beats = 200) {
        // The listed times and the beats are independent. 200 beats of 800 ms make 160 s of data,
        // although the log is listed for an hour. The hour must stay below 23, because the end is
        // hour + 1 on the same date: hour 8 is listed from 08:00 to 09:00.
        hw2sim::RecordingPlan plan;
        plan.beats = beats;
        plan.fourteenBit = fourteenBit;
        hw2sim::Measurement m = hw2sim::makeMeasurement(id, plan);
        m.start = {24, 1, 1, std::uint8_t(hour), 1, 0, 0};
        m.end = {24, 1, 1, std::uint8_t(hour + 1), 1, 0, 0};
        return m;
    }

    // Takes the user name and password joined by a colon. The driver answers the dialog for as
    // long as it is in scope. A failed assertion leaves only this helper, so a caller that must
    // not go on without a login wraps the call in ASSERT_NO_FATAL_FAILURE.
    void logIn(const char* credentials) {
        const LoginDriver login(QString::fromUtf8(credentials));
        FormMain->showLoginDialog();
        ASSERT_TRUE(FormMain->loggedIn);
    }

    // Selects the recorder and loads from it; returns once the main window has ended the flow.
    void load(const QString& recorderSerial = serial) {
        FormMain->ButtonSearchDevice->click();
        ASSERT_EQ(FormMain->LabelDeviceSerial->text(), recorderSerial);
        ASSERT_TRUE(FormMain->ButtonUploadDevice->isEnabled());
        // Boxes from earlier loads stay in the user's record, so the wait below looks for growth
        // and not for a first box.
        const std::size_t before = user.shown().size();
        FormMain->ButtonUploadDevice->click();
        // A box alone does not mark the end, since one load can show several. The serial label
        // going back to "-" and the button being enabled again show that the main window is done
        // with the recorder. A load that ended without showing a box would time out here.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return user.shown().size() > before &&
                   FormMain->LabelDeviceSerial->text() == QStringLiteral("-") &&
                   FormMain->ButtonUploadDevice->isEnabled();
        }));
    }

    // Copies the list out inside withData(), so the checks can work on a snapshot without holding
    // on to the service's data. The list holds whatever the service has stored so far in the test,
    // including the uploads of earlier loop passes.
    std::vector<analysis::Measurement> stored() {
        std::vector<analysis::Measurement> measurements;
        service.withData([&](analysis::ServiceData& data) { measurements = data.measurements; });
        return measurements;
    }

    // Declaration order is construction order, and destruction runs in reverse. The windows are
    // built from neighbours and must follow it, and the prompts refer to user and must follow
    // that, so each is gone before the object it depends on.
    QTemporaryDir files;
    SimulatedHw2Recorders hw2;
    std::shared_ptr<hw2sim::Recorder> recorder;
    analysis::AnalysisService service{testsupport::sampleServiceData()};
    ProgramNeighbours neighbours;
    ProgramWindows windows{neighbours};
    User user;
    vcl::ScopedPrompts answering{user};
};

const QString uploaded = QStringLiteral("The measurements have been successfully uploaded to the server.");
// Compared as a prefix with startsWith(), so the box may carry further details after it.
const QString serviceError = QStringLiteral("Error in connection with Havelmoor service. Try again in few "
                                            "moments. If the problem persists, please contact "
                                            "the support.");

TEST_F(ProgramSingleFlows, AccountWithoutSpecialistRoleUploadsToItselfThenErases) {
    logIn("plain:word");
    // Copied before the load, because the erase at the end empties the recorder and the expected
    // beats would be gone with it.
    const std::vector<hw2sim::Measurement> onRecorder = recorder->measurements();
    service.clearRequests();
    load();

    EXPECT_EQ(user.messages(u' '), QStringList{uploaded});
    const auto requests = service.requests("createMeasurements");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].userName, "plain");
    // Searching without the opening bracket finds the element with or without a namespace prefix:
    // "userId>" matches both <userId> and <ns:userId>.
    EXPECT_EQ(requests[0].body.find("userId>"), std::string::npos) << "no person id is sent";
    EXPECT_EQ(requests[0].body.find("assessmentId>"), std::string::npos) << "no assessment id is sent";

    const std::vector<analysis::Measurement> measurements = stored();
    ASSERT_EQ(measurements.size(), 2u);
    // Compares by position, so the upload has to keep the order in which the recorder holds its
    // logs.
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The request named no person, so the service must have taken the owner from the login.
        EXPECT_EQ(measurements[i].userId, 2) << "the account itself";
        EXPECT_FALSE(measurements[i].assessmentId);
        EXPECT_EQ(measurements[i].deviceName, serial.toStdString());
        EXPECT_EQ(measurements[i].deviceMajorVersion, 1);
        EXPECT_EQ(measurements[i].deviceMinorVersion, 25);
        EXPECT_EQ(measurements[i].rr, withoutZeros(onRecorder[i].expected.beats));
        EXPECT_EQ(measurements[i].series.size(), 3u);
    }
    EXPECT_TRUE(recorder->measurements().empty()) << "erased after the upload";
}

TEST_F(ProgramSingleFlows, FailedUploadIsSentOnceAndLeavesTheRecorder) {
    // Four ways for one upload to fail, from an orderly fault to a lost connection. The user must
    // be told in the same words and the recorder must be left alone in each.
    struct Case {
        const char* name;
        analysis::Outcome outcome;
    } cases[] = {
        {"a SOAP fault", analysis::Outcome(analysis::Outcome::ServerFault, 0, "InternalError")},
        {"a fault element in the answer",
         analysis::Outcome(analysis::Outcome::FaultElement, 0, "InvalidData")},
        {"the service goes away mid-upload", analysis::Outcome(analysis::Outcome::Drop)},
        {"an HTTP error", analysis::Outcome(analysis::Outcome::HttpError, 0, {}, 503)},
    };
    logIn("plain:word");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        service.script("createMeasurements", c.outcome, 3);
        const std::size_t before = user.shown().size();
        load();
        // Drops what is left of the scripted outcomes, so that they cannot answer a request of the
        // next case.
        service.clearScript();
        ASSERT_GT(user.messages(u' ').size(), before);
        EXPECT_TRUE(user.messages(u' ').last().startsWith(serviceError))
            << user.messages(u' ').last().toStdString();
        // After a dropped connection the client cannot know whether the service kept the data, so
        // sending it again could store the measurements twice.
        EXPECT_EQ(service.requests("createMeasurements").size(), 1u)
            << "an upload that left is never sent again";
        // User ticks the erase box by default, so the logs remain because the upload failed and
        // not because no erase was asked for.
        EXPECT_EQ(recorder->measurements().size(), 2u) << "the recorder keeps its logs";
    }
}

// Between the read and the erase the recorder is swapped for another or unplugged: the upload
// completes, and no recorder is erased.
TEST_F(ProgramSingleFlows, RecorderChangedBeforeTheEraseIsNotErased) {
    enum class Change { Swapped, Unplugged };
    logIn("plain:word");
    for (Change change : {Change::Swapped, Change::Unplugged}) {
        SCOPED_TRACE(change == Change::Swapped ? "swapped" : "unplugged");
        // The first pass took the recorder away, so the second builds a new one, this time with a
        // single log. That is why the count is read into had: it is 2 in the first pass and 1 in
        // the second.
        if (!hw2.simulator.recorder(serial.toStdString())) {
            recorder = hw2.simulator.addRecorder(serial.toStdString());
            recorder->addMeasurement(measurement(1001, 8, true));
        }
        const std::size_t had = recorder->measurements().size();
        service.clearRequests();
        service.script("createMeasurements", analysis::Outcome(analysis::Outcome::Normal, 1500));
        // load() would return only after the whole flow had ended, while this test has to step in
        // halfway. It therefore makes the two clicks itself.
        FormMain->ButtonSearchDevice->click();
        FormMain->ButtonUploadDevice->click();
        // Once the request has reached the service the logs have been read, and the erase, which
        // follows the upload, is still to come. Removing the recorder earlier would test an
        // interrupted read instead.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !service.requests("createMeasurements").empty(); }));
        // The simulator lets go of the recorder, but the shared pointer keeps the object alive, so
        // its logs can still be counted below.
        hw2.simulator.removeRecorder(serial.toStdString());
        std::shared_ptr<hw2sim::Recorder> other;
        if (change == Change::Swapped) {
            other = hw2.simulator.addRecorder("HW2OTHER0002");
            other->addMeasurement(measurement(2001, 9, false));
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return user.messages(u' ').contains(uploaded); }));
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return FormMain->LabelDeviceSerial->text() == QStringLiteral("-"); }));
        EXPECT_TRUE(
            user.messages(u' ').contains(QStringLiteral("No measurements were deleted from Hartwatch: the "
                                                        "connected device is not the one the measurements "
                                                        "were read from, or it did not answer.")));
        EXPECT_EQ(recorder->measurements().size(), had);
        if (other) {
            EXPECT_EQ(other->measurements().size(), 1u);
            // Leaves no recorder behind, so the next pass finds only the one it adds.
            hw2.simulator.removeRecorder("HW2OTHER0002");
        }
        // Forgets the boxes shown so far. Otherwise the next pass would find the upload message of
        // this one and stop waiting at once. Assigning in place keeps the object that the prompts
        // were set up with.
        user = User();
    }
}

// The automatic mode ticks the erase box and every loadable log. With only logs too short to
// load, nothing is stored, so nothing is erased, and the user is told so: logged out and in.
TEST_F(ProgramSingleFlows, AutomaticModeWithOnlyTooShortLogsErasesNothing) {
    // The fixture's two logs are long enough to load, so the recorder is replaced by one whose
    // logs are all too short.
    hw2.simulator.removeRecorder(serial.toStdString());
    recorder = hw2.simulator.addRecorder(serial.toStdString());
    for (int hour : {8, 11}) {
        hw2sim::Measurement shortLog = measurement(std::uint32_t(1000 + hour), hour, false);
        shortLog.end = {24, 1, 1, std::uint8_t(hour), 1, 0, 1};
        recorder->addMeasurement(shortLog);
    }
    dbApi().setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    // Logged out comes first because a login lasts for the rest of the test.
    for (const bool loggedIn : {false, true}) {
        SCOPED_TRACE(loggedIn ? "logged in" : "logged out");
        if (loggedIn) {
            ASSERT_NO_FATAL_FAILURE(logIn("plain:word"));
        }
        user = User();
        // Must follow the reset above, which turns scriptReader back on. With it off, User leaves
        // the reader window to the automatic mode.
        user.scriptReader = false;
        service.clearRequests();
        load();

        EXPECT_EQ(user.messages(u' '),
                  QStringList{"No measurements were loaded, so none were deleted from the device."});
        // Logged out, a load with something to store would ask where to save; logged in, it would
        // send a request. Neither may happen, and checking both in each pass covers either way.
        EXPECT_TRUE(user.saveFolders.isEmpty());
        EXPECT_TRUE(service.requests("createMeasurements").empty());
        EXPECT_EQ(recorder->measurements().size(), 2u);
    }
}

TEST_F(ProgramSingleFlows, LoggedOutSaveWritesFilesThatReadBackThenErases) {
    const std::vector<hw2sim::Measurement> onRecorder = recorder->measurements();
    // Neither "saved" nor "here" exists yet, so the save has to make both folders.
    const QString folder = files.filePath(QStringLiteral("saved/here"));
    user.savePath = folder + QStringLiteral("/group_a");
    load();

    EXPECT_EQ(user.saveFolders, QStringList{files.path()}) << "the first save opens on the files root";
    EXPECT_EQ(user.messages(u' '), QStringList{"The measurements have been successfully written to files."});
    // Hidden files are listed as well, so a temporary file left behind by the save would make the
    // comparison fail.
    const QStringList saved = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(saved, (QStringList{"group_a_01_01_2024_08_00_00.csv.zip", "group_a_01_01_2024_08_00_00.sdf",
                                  "group_a_01_01_2024_11_00_00.csv.zip", "group_a_01_01_2024_11_00_00.sdf"}));
    const char* stamps[] = {"01_01_2024_08_00_00", "01_01_2024_11_00_00"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QString base = folder + QStringLiteral("/group_a_") + QLatin1String(stamps[i]);
        TDateTime start;
        std::vector<std::uint16_t> rr;
        QString notes;
        ASSERT_EQ(SdfReader::parseSdfFile(base + QStringLiteral(".sdf"), start, rr, notes), 0);
        EXPECT_EQ(rr, withoutZeros(onRecorder[i].expected.beats));

        QTemporaryDir unpacked;
        ASSERT_TRUE(TCommon::unzipFile(base + QStringLiteral(".csv.zip"), unpacked.path()));
        bool is16Bit = false;
        std::vector<AccData8bit> acc8;
        std::vector<AccData16bit> acc16;
        double period = 0;
        std::int32_t g = 0;
        ASSERT_TRUE(SdfReader::parseAccelerationCsv(
            unpacked.filePath(QStringLiteral("group_a_") + QLatin1String(stamps[i]) + ".csv"), is16Bit, acc8,
            acc16, period, g));
        const auto& axes = onRecorder[i].expected.axes;
        // The first log was made with 14-bit samples, which need the 16-bit form when read back.
        // The second must come back as 8-bit.
        EXPECT_EQ(is16Bit, i == 0);
        ASSERT_EQ(is16Bit ? acc16.size() : acc8.size(), axes.size());
        // The sizes were compared in full above; the values are sampled at 0, 37, 74 and so on, to
        // keep the number of checks small.
        for (std::size_t s = 0; s < axes.size(); s += 37) {
            if (is16Bit) {
                EXPECT_EQ(acc16[s], (AccData16bit{axes[s][0], axes[s][1], axes[s][2]}));
            } else {
                EXPECT_EQ(acc8[s], (AccData8bit{std::int8_t(axes[s][0]), std::int8_t(axes[s][1]),
                                                std::int8_t(axes[s][2])}));
            }
        }
    }
    EXPECT_TRUE(recorder->measurements().empty()) << "erased once every file was written";
    // What is remembered is the folder alone, without the "group_a" prefix typed in the dialog.
    EXPECT_EQ(dbApi().getString(QStringLiteral("OfflineSaveDir"), QString()), folder);
}

// The data root chosen in the options window is where the program puts files from then on: the
// first offline save opens there, an upload's backups go below it and the file dialog starts
// there.
TEST_F(ProgramSingleFlows, DataRootChosenInTheOptionsWindowHoldsSavesBackupsAndOpenedFiles) {
    const QString root = files.filePath(QStringLiteral("chosen root"));
    ASSERT_TRUE(QDir().mkpath(root));
    // The window stores every connection setting shown: the test service's address among them.
    dbApi().setString(QStringLiteral("NewServiceEndpointURL"),
                      QString::fromStdString(service.baseAddress("localhost")));
    user.chosenFolder = root;
    FormMain->MenuItemOptions->trigger();
    ASSERT_EQ(dbApi().getString(QStringLiteral("PersonalFileSystemRootDir"), QString()), root);

    // The logs have to survive this save, because the logged-in load below uploads the same two.
    user.eraseBox = false;
    // The files go outside the chosen root on purpose, so the root seen in saveFolders can come
    // only from the option and not from where the files were put.
    user.savePath = files.filePath(QStringLiteral("saved/group_a"));
    load();
    EXPECT_EQ(user.saveFolders, QStringList{root});

    ASSERT_NO_FATAL_FAILURE(logIn("plain:word"));
    load();
    EXPECT_EQ(user.messages(u' ').last(), uploaded);
    // The backups lie below the root in a folder named after the account, "plain" here, with one
    // .sdf file for each of the two logs.
    const QDir backups(root + QStringLiteral("/Havelmoor Zeredira/plain/Loaded RR files"));
    EXPECT_EQ(backups.entryList({QStringLiteral("*.sdf")}, QDir::Files).size(), 2);

    // The same button logs out when someone is logged in. The file upload is then tried under
    // another account.
    FormMain->ButtonLog->click();
    ASSERT_FALSE(FormMain->loggedIn);
    ASSERT_NO_FATAL_FAILURE(logIn("demo:secret"));
    // isVisibleTo() asks whether the button would show if the main window were shown, so the
    // answer does not depend on the window being on screen.
    ASSERT_TRUE(FormMain->ButtonUploadFile->isVisibleTo(FormMain));
    FormMain->ButtonUploadFile->click();
    EXPECT_EQ(user.openFolders, QStringList{root});
}

TEST_F(ProgramSingleFlows, LoggedOutSaveThatCannotWriteErasesNothing) {
    for (const UnwritableFolder& c : unwritableFolders(files.path())) {
        SCOPED_TRACE(c.name);
        user.savePath = c.folder + QStringLiteral("/group_a");
        {
            // The limit exists only for the disk-full case and ends with this block, so the checks
            // and the next case write and read without it.
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.diskFull)
                limit.emplace(512);
            load();
        }
        EXPECT_EQ(user.messages(u' ').last(),
                  QStringLiteral("The measurements could not be written to files in %1. No measurements were "
                                 "deleted from the device.")
                      .arg(c.folder));
        EXPECT_EQ(recorder->measurements().size(), 2u);
        // Not even a partly written or hidden file may stay behind after the failure.
        EXPECT_TRUE(QDir(c.folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// The recorder can only be erased whole. With a log left unticked, one listed without a tick box,
// or one dropped once read as too short, only the other log is saved or sent, and the recorder
// keeps both: the box names the log that was not stored. Logged out and in.
TEST_F(ProgramSingleFlows, ALogNotStoredKeepsTheRecorderWhole) {
    enum class Eleven {
        Unticked,
        ListedTooShort, // listed for a minute: no tick box; read in the automatic mode
        ReadTooShort,   // listed for an hour, its beats sum to about 80 s
    };
    struct Case {
        const char* name;
        bool loggedIn;
        Eleven eleven;
    } cases[] = {
        {"logged out, 11:00 unticked", false, Eleven::Unticked},
        {"logged out, 11:00 too short for a tick box", false, Eleven::ListedTooShort},
        {"logged out, 11:00 too short once read", false, Eleven::ReadTooShort},
        {"logged in, 11:00 unticked", true, Eleven::Unticked},
        {"logged in, 11:00 too short for a tick box", true, Eleven::ListedTooShort},
        {"logged in, 11:00 too short once read", true, Eleven::ReadTooShort},
    };
    const QString folder = files.filePath(QStringLiteral("saved"));
    // The logged-out cases come first, and the login made for the fourth case serves the remaining
    // two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case, so the commands checked at the end are those of this
        // load and not of an earlier one.
        hw2.simulator.removeRecorder(serial.toStdString());
        recorder = hw2.simulator.addRecorder(serial.toStdString());
        const hw2sim::Measurement chosen = measurement(1001, 8, true);
        // 100 beats of 800 ms are 80 s, which is dropped once read, while 200 beats are 160 s,
        // which is kept. Both are listed for an hour, so the list alone does not tell them apart.
        hw2sim::Measurement other =
            measurement(1002, 11, false, c.eleven == Eleven::ReadTooShort ? 100 : 200);
        if (c.eleven == Eleven::ListedTooShort)
            other.end = {24, 1, 1, 11, 1, 0, 1};
        recorder->addMeasurement(chosen);
        recorder->addMeasurement(other);
        if (c.loggedIn && !FormMain->loggedIn) {
            ASSERT_NO_FATAL_FAILURE(logIn("plain:word"));
        }
        // The case of the log without a tick box is run in the automatic mode, with no scripted
        // clicks. The setting is written in each pass, so it is switched off again for the next
        // case.
        const bool automatic = c.eleven == Eleven::ListedTooShort;
        dbApi().setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), automatic);
        user = User();
        user.scriptReader = !automatic;
        if (c.eleven == Eleven::Unticked)
            user.untickedRows = {2};
        // The position in the array, 0 to 5, serves as the file prefix. The cases share one
        // folder, and the prefix keeps their files apart when they are listed below.
        user.savePath = folder + QStringLiteral("/") + QString::number(&c - cases);
        // The service keeps the uploads of earlier cases, so the check is for one more than before
        // and not for a fixed number.
        const std::size_t storedBefore = stored().size();
        service.clearRequests();
        load();

        // Builds the expected boxes in the order they appear. The note about the dropped log comes
        // first, then the files written, the log not stored, and the upload. Logged out with a log
        // too short once read gives three boxes; logged in with one unticked gives two, the log
        // not stored and the upload.
        QStringList shown;
        if (c.eleven == Eleven::ReadTooShort)
            shown << testsupport::englishText("form_dezuriv_reader_text24");
        if (!c.loggedIn)
            shown << QStringLiteral("The measurements have been successfully written to files.");
        shown << testsupport::logsNotStoredText({TDateTime::encode(2024, 1, 1, 11, 0, 0)});
        if (c.loggedIn)
            shown << uploaded;
        EXPECT_EQ(user.messages(u' '), shown);
        if (c.loggedIn) {
            EXPECT_EQ(service.requests("createMeasurements").size(), 1u);
            const std::vector<analysis::Measurement> measurements = stored();
            ASSERT_EQ(measurements.size(), storedBefore + 1);
            EXPECT_EQ(measurements.back().rr, withoutZeros(chosen.expected.beats));
        } else {
            const QString prefix = QString::number(&c - cases);
            EXPECT_EQ(
                QDir(folder).entryList({prefix + QStringLiteral("_*")}, QDir::Files | QDir::Hidden),
                (QStringList{prefix + "_01_01_2024_08_00_00.csv.zip", prefix + "_01_01_2024_08_00_00.sdf"}));
        }
        // Looks at the commands as well as the logs, since an erase that was sent but had no
        // effect would still leave two logs.
        EXPECT_FALSE(hasReceived(*recorder, hw2command::erase)) << "the recorder was told to erase";
        EXPECT_EQ(recorder->measurements().size(), 2u) << "a log not stored was erased";
    }
}

// The same over a first-generation recorder saved while logged out: one of two logs is saved, and
// the recorder is not told to erase.
TEST_F(ProgramSingleFlows, FirstGenerationLogLeftUntickedKeepsTheRecorderWhole) {
    hw2.simulator.removeRecorder(serial.toStdString());
    std::vector<std::uint16_t> beats;
    // The beats run from 650 to 710 ms in steps of 10 and start over after seven: i = 6 gives 710
    // and i = 7 gives 650 again. The 200 beats add up to 135,940 ms, about 136 s.
    for (int i = 0; i < 200; ++i)
        beats.push_back(std::uint16_t(650 + i % 7 * 10));
    hmoorsim::RecorderState state;
    state.serialNumber = 4711;
    // The two logs share their beats and differ in start time: the first is saved as 09:02 and the
    // second, made with 30, is reported as 09:30.
    state.measurements = {SimulatedHmoorRecorder::measurement(beats),
                          SimulatedHmoorRecorder::measurement(beats, 30)};
    SimulatedHmoorRecorder firstGeneration(state);
    const QString folder = files.filePath(QStringLiteral("saved"));
    user.savePath = folder + QStringLiteral("/group_a");
    user.untickedRows = {2};
    // The serial number 4711 is shown as HV and six digits, padded with zeros.
    load(QStringLiteral("HV004711"));

    EXPECT_EQ(user.messages(u' '),
              (QStringList{"The measurements have been successfully written to files.",
                           testsupport::logsNotStoredText({TDateTime::encode(2014, 3, 5, 9, 30, 0)})}));
    // Unlike the saves of the other recorder in these tests, this one yields a .sdf file with no
    // .csv.zip beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"group_a_05_03_2014_09_02_00.sdf"}));
    // An empty write record is a wider check than the absence of one erase command: nothing at all
    // was written to the recorder.
    EXPECT_TRUE(firstGeneration.writes().empty()) << "the recorder was told to erase";
    EXPECT_EQ(firstGeneration.recorder.state().measurements.size(), 2u);
}

// Recorders prepared together for a group are saved one after another under one name, the program
// started again in between: the later save keeps the earlier one's files, for a typed prefix and
// for the default one the user kept, and its own files take the next free names.
// Also on file systems without the rename flag or hard links (FUSE mounts, FAT), where the
// save claims each name by an exclusive create.
TEST_F(ProgramSingleFlows, LaterSaveUnderTheSameNameKeepsTheEarlierFiles) {
    using testsupport::LackingFileSystem;
    for (const LackingFileSystem::Lacking lacking : LackingFileSystem::kinds()) {
        for (const QString& prefix : {QStringLiteral("team"), QStringLiteral("firstname_lastname")}) {
            SCOPED_TRACE(std::string(LackingFileSystem::nameOf(lacking)) + ", " + prefix.toStdString());
            // A successful save erases the recorder, so each pass after the first has to put the
            // two logs back.
            if (recorder->measurements().empty()) {
                recorder->addMeasurement(measurement(1001, 8, true));
                recorder->addMeasurement(measurement(1002, 11, false));
            }
            const std::vector<hw2sim::Measurement> onRecorder = recorder->measurements();
            // Each pairing of file system and prefix has its own folder, so the files of one pass
            // cannot take names in another.
            const QString folder =
                files.filePath(QStringLiteral("%1/group %2").arg(int(lacking)).arg(prefix));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QStringList earlier{
                prefix + "_01_01_2024_08_00_00.csv.zip", prefix + "_01_01_2024_08_00_00.sdf",
                prefix + "_01_01_2024_11_00_00.csv.zip", prefix + "_01_01_2024_11_00_00.sdf"};
            for (const QString& name : earlier) {
                QFile file(folder + u'/' + name);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                // The text is 18 bytes long, so a short write would be noticed here and not be
                // mistaken later for damage done by the save.
                ASSERT_EQ(file.write("the earlier save's"), 18);
            }
            user.savePath = folder + u'/' + prefix;
            {
                // The restriction lasts only for the load; the files prepared above and the checks
                // below use the ordinary file system.
                const LackingFileSystem fileSystem(lacking);
                load();
                // Calls must have been refused exactly when something is lacking. Otherwise a pass
                // could succeed without ever reaching the fallback it is meant to test.
                EXPECT_EQ(fileSystem.refusedCalls() > 0, lacking != LackingFileSystem::Lacking::Nothing);
            }

            EXPECT_EQ(user.messages(u' ').last(),
                      QStringLiteral("The measurements have been successfully written to files."));
            EXPECT_TRUE(recorder->measurements().empty()) << "erased once every file was written";
            QStringList expected = earlier;
            // The dot limits the change to the end of the time stamp:
            // "team_01_01_2024_08_00_00.sdf" becomes "team_01_01_2024_08_00_00_2.sdf", while the
            // "_00" before it is followed by an underscore and stays.
            for (const QString& name : earlier)
                expected << QString(name).replace(QStringLiteral("_00."), QStringLiteral("_00_2."));
            expected.sort();
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
            for (const QString& name : earlier) {
                QFile file(folder + u'/' + name);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), QByteArray("the earlier save's")) << name.toStdString();
            }
            TDateTime start;
            std::vector<std::uint16_t> rr;
            QString notes;
            // Reads back a file with the new suffix, to show that the recorder's log went there
            // and not just that the name exists.
            ASSERT_EQ(SdfReader::parseSdfFile(folder + u'/' + prefix + "_01_01_2024_08_00_00_2.sdf", start,
                                              rr, notes),
                      0);
            EXPECT_EQ(rr, withoutZeros(onRecorder[0].expected.beats));
        }
    }
}

// On a disk whose flushes fail, beneath the program's own calls, the save fails and nothing is
// erased; the user's own file under a record's name stays as it was.
TEST_F(ProgramSingleFlows, LoggedOutSaveOnADiskWhoseFlushesFailErasesNothing) {
    using Failing = testsupport::FailingDisk::Failing;
    for (const Failing failing : {Failing::DataFlush, Failing::FolderFlush}) {
        const QString folder =
            files.filePath(failing == Failing::DataFlush ? QStringLiteral("data") : QStringLiteral("names"));
        SCOPED_TRACE(folder.toStdString());
        ASSERT_TRUE(QDir().mkpath(folder));
        // This is the very name the save would give the 08:00 log, so the clean-up after the
        // failure must tell its own files from the user's.
        const QString own = QStringLiteral("group_a_01_01_2024_08_00_00.sdf");
        {
            QFile file(folder + u'/' + own);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write("the user's own"), 14);
        }
        user.savePath = folder + QStringLiteral("/group_a");
        {
            const testsupport::FailingDisk disk(failing);
            load();
            // Shows that the save did ask for a flush and was refused. Without this, a save that
            // never flushed could not be told from one that failed for another reason.
            EXPECT_GT(disk.failedCalls(), 0);
        }
        EXPECT_EQ(user.messages(u' ').last(),
                  QStringLiteral("The measurements could not be written to files in %1. No measurements were "
                                 "deleted from the device.")
                      .arg(folder));
        EXPECT_EQ(recorder->measurements().size(), 2u);
        // Files the save had already put in the folder must be gone again, leaving the user's own
        // as the single entry.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{own});
        QFile file(folder + u'/' + own);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("the user's own"));
    }
}

// The folders the save makes are on the disk before the erase: each new one's name is flushed in
// the folder that holds it before the first file is written.
TEST_F(ProgramSingleFlows, LoggedOutSaveFlushesTheFoldersItMakesBeforeTheErase) {
    user.savePath = files.filePath(QStringLiteral("made/later/grp"));
    // Must exist before the load starts, since the folder flushes it is to record come first.
    testsupport::RecordedDiskSteps disk;
    load();
    const std::vector<std::string> events = disk.events();
    // Guards the range below, which takes the first three events and would run past the end of a
    // shorter list.
    ASSERT_GE(events.size(), 3u);
    // "made" is a name in the files root and "later" is a name in "made", so those two holding
    // folders are flushed, outermost first. Only then is the first log's file written. Later
    // events are not compared.
    EXPECT_EQ(
        std::vector<std::string>(events.begin(), events.begin() + 3),
        (std::vector<std::string>{"folder flushed " + files.path().toStdString(),
                                  "folder flushed " + files.filePath(QStringLiteral("made")).toStdString(),
                                  "written grp_01_01_2024_08_00_00.sdf"}));
    EXPECT_EQ(user.messages(u' ').last(),
              QStringLiteral("The measurements have been successfully written to files."));
    EXPECT_TRUE(recorder->measurements().empty()) << "erased once every file was written";
}

} // namespace
