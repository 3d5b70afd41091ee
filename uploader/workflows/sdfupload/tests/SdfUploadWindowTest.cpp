// The SDF upload window end to end: files written by the program's exporter, the real worker, the
// asynchronous front and the loopback analysis service over HTTPS, whose store says what arrived.
#include "SdfFixtures.h"
#include "platform/vcl/StringGrid.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/Languages.h"
#include "testsupport/LoopbackService.h"
#include "testsupport/TextFit.h"
#include "testsupport/Waiting.h"
#include "testsupport/WaitingPipe.h"
#include "testsupport/Windows.h"
#include "testsupport/ZipFixture.h"
#include "webservice/Conversions.h"
#include "webservice/ThreadedWSApi.h"
#include "webservice/failuretext/ServiceFailureText.h"
#include "workflows/sdfupload/TFormSdfReader.h"
#include "workflows/sdfupload/ThreadedSdfUploadServices.h"

#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

using analysis::Outcome;

namespace {

// Takes one axis out of the samples, 0 for x, 1 for y and anything else for z, widened to int so
// that it compares directly with a stored series.
template <class Sample> std::vector<int> axis(const std::vector<Sample>& samples, int which) {
    std::vector<int> values;
    for (const Sample& s : samples)
        values.push_back(which == 0 ? s.x : which == 1 ? s.y : s.z);
    return values;
}

// Runs the real window against the loopback service. A test writes its files, calls start() and
// then waitForEnd(), and afterwards compares three records: what the service stored, which message
// boxes were shown and what the skipped list holds.
class SdfUploadWindow : public ::testing::Test, protected SdfFixtures {
protected:
    static constexpr std::int64_t person = 10;

    void SetUp() override {
        testsupport::useEnglishTexts();
        // Initialized before the window is given the services built on it; TearDown finalizes it
        // while the window and the services still exist.
        front.initialize();
        window.setEnvironment({&services, tempRoot.path()});
        // a.sdf with a zipped 8-bit companion, b.sdf with a start and no RR values, c.sdf alone.
        const QString a = writeSdf("a.sdf", exampleStart(), beats(200, 810), "never sent");
        ASSERT_TRUE(writeZippedCompanion(a, samples8(250), 4, 0.04));
        ASSERT_FALSE(writeSdf("b.sdf", exampleStart(), {}).isEmpty());
        ASSERT_FALSE(writeSdf("c.sdf", laterStart(), beats(160, 790)).isEmpty());
    }

    void TearDown() override { front.finalize(); }

    static TDateTime laterStart() { return TDateTime::encode(2015, 9, 12, 22, 0, 0); }

    // Names of files in the fixture's folder, or whole paths.
    void start(const QStringList& names) {
        QStringList paths;
        // Names are looked up in the fixture's folder. An absolute path is passed on unchanged,
        // which the pipe needs.
        for (const QString& name : names)
            paths << (QDir::isAbsolutePath(name) ? name : path(name));
        // Showing the window starts the pass, so the files and the person have to be set before
        // it.
        window.setFiles(paths);
        window.userId = person;
        window.show();
    }

    // An SDF file whose plain companion holds 1,000 8-bit samples, then 1,000 16-bit ones.
    void writeTwoSeries(const QString& name) {
        const QString sdf = writeSdf(name, exampleStart(), beats(200, 805));
        ASSERT_FALSE(sdf.isEmpty());
        QByteArray rows;
        for (int i = 0; i < 1000; ++i)
            rows += QByteArray::number(i * 40) + ";1;2;3\r\n";
        ASSERT_TRUE(testsupport::writeFile(sdfupload::companionCsvPath(sdf),
                                           "GSCALE;4G\r\nSAMPLING;25.00Hz\r\nSAMPLESIZE;8bit\r\n" + rows +
                                               "SAMPLESIZE;14bit\r\n" + rows));
    }

    void waitForEnd() {
        ASSERT_TRUE(
            testsupport::waitUntil([this] { return !window.flow().running(); }, std::chrono::seconds(60)));
        // Lets events still queued when the flow stops running be handled before a test looks at
        // the window.
        testsupport::waitFor(std::chrono::milliseconds(50));
    }

    std::vector<analysis::Measurement> stored() {
        std::vector<analysis::Measurement> found;
        // The measurements are copied out inside the callback, so the checks work on a snapshot
        // and not on the service's own data.
        loop.service.withData([&](analysis::ServiceData& data) { found = data.measurements; });
        return found;
    }

    // The rows of the skipped list as "file: reason".
    QStringList skippedRows() const {
        QStringList rows;
        const vcl::StringGrid& grid = *window.ASGSkippedFiles;
        // Row 0 is passed over as the heading, and rows without a reason are left out, so a list
        // with nothing in it gives no entries.
        for (int row = 1; row < grid.rowCount(); ++row)
            if (!grid.cell(1, row).isEmpty())
                rows << grid.cell(0, row) + QStringLiteral(": ") + grid.cell(1, row);
        return rows;
    }

    QString text(const char* id) const { return testsupport::englishText(id); }

    QTemporaryDir tempRoot;
    testsupport::LoopbackService loop{true};
    ThreadedWSApi front{loop.api};
    sdfupload::ThreadedSdfUploadServices services{front};
    MessageBoxScript prompts;
    vcl::ScopedPrompts answering{prompts};
    // Declared last and so destroyed first, before the services, the front and the prompts it
    // works with.
    TFormSdfReader window;
};

// Follows one pass from the files to the service's store: a.sdf arrives with its acceleration,
// c.sdf without any, and b.sdf is listed without a request.
TEST_F(SdfUploadWindow, ThreeFilesSendTwoAndListOne) {
    start({"a.sdf", "b.sdf", "c.sdf"});
    waitForEnd();

    EXPECT_EQ(loop.service.requests().size(), 2u);
    const auto measurements = stored();
    ASSERT_EQ(measurements.size(), 2u);
    for (const auto& m : measurements) {
        EXPECT_EQ(m.userId, person);
        EXPECT_FALSE(m.assessmentId);
        EXPECT_FALSE(m.deviceName);
    }
    EXPECT_EQ(measurements[0].startTimeTz, dateTimeToEpochMs(exampleStart()));
    EXPECT_EQ(measurements[0].rr, beats(200, 810));
    // The 250 samples arrive as three series, one for each axis, each with the companion's range
    // of 4 and its sampling period of 0.04.
    ASSERT_EQ(measurements[0].series.size(), 3u);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(measurements[0].series[a].values, axis(samples8(250), a));
        EXPECT_EQ(measurements[0].series[a].range, std::optional<int>(4));
        EXPECT_EQ(measurements[0].series[a].sampling, std::optional<double>(0.04));
    }
    EXPECT_EQ(measurements[1].startTimeTz, dateTimeToEpochMs(laterStart()));
    EXPECT_EQ(measurements[1].rr, beats(160, 790));
    EXPECT_TRUE(measurements[1].series.empty());
    // The note was written into a.sdf, whose request is the first. It must not appear anywhere in
    // the body.
    EXPECT_EQ(loop.service.requests("createMeasurements")[0].body.find("never sent"), std::string::npos);

    EXPECT_EQ(skippedRows(), QStringList{"b.sdf: " + text("form_sdf_upload_text10")});
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].title, text("form_sdf_upload_text1"));
    EXPECT_EQ(prompts.messages(), QStringList{text("form_sdf_upload_text12")});
    EXPECT_EQ(prompts.shown()[0].icon, DialogIcon::Warning);
    // The list stays until OK.
    ASSERT_TRUE(window.isVisible());
    EXPECT_TRUE(window.ButtonOK->isVisible());
    EXPECT_FALSE(window.ButtonAbort->isVisible());
    // A skipped file counts as dealt with, so two sent and one listed bring the count from 3 to 0.
    EXPECT_EQ(window.LabelItemsRemainingCount->text(), "0");
    QTest::mouseClick(window.ButtonOK, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

// With nothing skipped, the box carries the Information icon instead of Warning, and the window
// closes without a click on OK.
TEST_F(SdfUploadWindow, EveryFileSentClosesWithTheCompleteMessage) {
    start({"a.sdf", "c.sdf"});
    waitForEnd();
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_EQ(prompts.messages(), QStringList{text("form_sdf_upload_text11")});
    EXPECT_EQ(prompts.shown()[0].icon, DialogIcon::Information);
    EXPECT_FALSE(window.isVisible());
}

// Six unusable inputs come before one good file. Each must be listed with its own reason, in the
// order given, and c.sdf must still be sent after them.
TEST_F(SdfUploadWindow, HostileFilesAreListedAndNothingIsSentForThem) {
    // The zip has the companion name that belongs to d.sdf, but its entry points one folder up.
    // The SDF file itself is valid, so the listing comes from the companion alone.
    ASSERT_TRUE(testsupport::writeZip(path("d.csv.zip"), "../d.csv", "GSCALE;4G\r\n"));
    ASSERT_FALSE(writeSdf("d.sdf", exampleStart(), beats(200)).isEmpty());
    ASSERT_FALSE(writeText("e.sdf", QByteArray(4096, '\xff')).isEmpty());
    ASSERT_FALSE(writeText("f.sdf", "[HEADER]\r\nSTARTTIME=11.09.2015 07:05.30\r\n[CUSTOM1]\r\n" +
                                        QByteArray(5000, '7') + "\r\n")
                     .isEmpty());
    writeTwoSeries("g.sdf");
    // The pipe has a path like a file but is listed with the same reason as the missing one, and
    // the pass must move on from it.
    const testsupport::WaitingPipe pipe(dir.path());
    ASSERT_FALSE(pipe.path().isEmpty());
    const QString pipeName = QFileInfo(pipe.path()).fileName();
    start({"d.sdf", "e.sdf", "f.sdf", "missing.sdf", "g.sdf", pipe.path(), "c.sdf"});
    waitForEnd();

    EXPECT_EQ(skippedRows(), (QStringList{"d.sdf: " + text("form_sdf_upload_text15"),
                                          "e.sdf: " + text("form_sdf_upload_text9"),
                                          "f.sdf: " + text("form_sdf_upload_text17").replace("%s", "4"),
                                          "missing.sdf: " + text("form_sdf_upload_text8"),
                                          "g.sdf: " + text("form_sdf_upload_text22").replace("%s", "1004"),
                                          pipeName + ": " + text("form_sdf_upload_text8")}));
    const auto measurements = stored();
    ASSERT_EQ(measurements.size(), 1u);
    EXPECT_EQ(measurements[0].rr, beats(160, 790));
    // Nothing unpacked from a companion may be left behind, neither in the temporary root nor, on
    // the next line, beside the fixture's folder, where "../d.csv" would have landed.
    EXPECT_TRUE(QDir(tempRoot.path()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(dir.path()).path() + "/d.csv"));
}

// Each fault hits the first upload, a.sdf. The pass ends there, so the count stays at 3, b.sdf is
// never reached to be listed, and the window closes after one error box.
TEST_F(SdfUploadWindow, ServiceFaultStopsThePassAndSendsNothingAfterIt) {
    const struct {
        const char* name;
        Outcome outcome;
    } faults[] = {
        {"SOAP fault", Outcome(Outcome::ServerFault, 0, "store unavailable")},
        {"HTTP error", Outcome(Outcome::HttpError, 0, {}, 503)},
        {"connection dropped", Outcome(Outcome::Drop)},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        loop.service.clearRequests();
        loop.service.script("createMeasurements", fault.outcome);
        // The boxes and the stored measurements add up over the three cases, so each case compares
        // with the counts taken before it started. The requests are cleared instead.
        const std::size_t shownBefore = prompts.shown().size();
        const std::size_t storedBefore = stored().size();
        start({"a.sdf", "b.sdf", "c.sdf"});
        waitForEnd();
        EXPECT_EQ(loop.service.requests("createMeasurements").size(), 1u);
        ASSERT_EQ(prompts.shown().size(), shownBefore + 1);
        const MessageBoxScript::Shown& box = prompts.shown().back();
        EXPECT_EQ(box.icon, DialogIcon::Error);
        EXPECT_EQ(box.title, text("form_sdf_upload_text1"));
        EXPECT_TRUE(box.lines.join(u'\n').startsWith(text("form_main_message_web_service_error")));
        // The box must show exactly the text made from the front's last failure, so the cause
        // reaches the user and not just the general opening line.
        EXPECT_EQ(box.lines.join(u'\n'), webServiceErrorText(front.lastFailure()));
        EXPECT_EQ(window.LabelItemsRemainingCount->text(), "3");
        EXPECT_TRUE(skippedRows().isEmpty());
        EXPECT_FALSE(window.isVisible());
        // A dropped connection may have stored the measurement; nothing after it was sent.
        EXPECT_LE(stored().size(), storedBefore + 1);
    }
}

TEST_F(SdfUploadWindow, AbortFinishesTheRunningUploadAndSendsNoMore) {
    loop.service.script("createMeasurements", Outcome(Outcome::Normal, 1500));
    start({"a.sdf", "b.sdf", "c.sdf"});
    // Once the service has seen the first request, the upload is under way, so both the close box
    // and Abort are tried during it.
    ASSERT_TRUE(testsupport::waitUntil([this] { return loop.service.requests().size() == 1; }));
    // The close box is refused while the pass runs.
    testsupport::pressCloseBox(window);
    EXPECT_TRUE(window.isVisible());
    QTest::mouseClick(window.ButtonAbort, Qt::LeftButton);
    waitForEnd();
    EXPECT_EQ(loop.service.requests().size(), 1u);
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_EQ(prompts.messages(), QStringList{text("form_sdf_upload_text13")});
    EXPECT_FALSE(window.isVisible());
    // The running upload is finished and counted: 3 files less a.sdf leaves 2.
    EXPECT_EQ(window.LabelItemsRemainingCount->text(), "2");
}

// Both views in each language, each checked for texts that do not fit; the list holds the
// longest reason, with a line number.
TEST_F(SdfUploadWindow, Screenshots) {
    writeTwoSeries("g.sdf");
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        // Scripted anew for each language before the window is shown, because showing it starts
        // the pass.
        loop.service.script("createMeasurements", Outcome(Outcome::Normal, 1000));
        start({"a.sdf", "b.sdf", "g.sdf", "c.sdf"});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The picture of the progress view is taken during the first upload, before the skipped
        // list replaces that view.
        ASSERT_TRUE(testsupport::waitUntil([this] { return loop.service.requests().size() >= 1; }));
        const QString progress = QStringLiteral("sdf-upload-progress");
        testsupport::expectNoClippedText(window, progress + u' ' + QLatin1String(language.code));
        testsupport::saveScreenshot(window, progress, language.code);

        waitForEnd();
        // b.sdf and g.sdf are skipped, which keeps the window open with its list for the second
        // picture.
        ASSERT_TRUE(window.isVisible());
        const QString skipped = QStringLiteral("sdf-upload-skipped");
        testsupport::expectNoClippedText(window, skipped + u' ' + QLatin1String(language.code));
        testsupport::saveScreenshot(window, skipped, language.code);
        // OK hides the window so that the next language can show it again.
        QTest::mouseClick(window.ButtonOK, Qt::LeftButton);
        // Without this, the next language's wait for a first request would be met at once by the
        // requests of this one.
        loop.service.clearRequests();
    }
    // Puts back the English texts that SetUp chose, whichever language came last.
    testsupport::useEnglishTexts();
}

} // namespace
