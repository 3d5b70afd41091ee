/*
 * Fixture and helpers for tests that drive the reader window from detection through the modal list
 * to reading and erasing, with simulated recorders behind it. A test plugs in a recorder, queues
 * with `whenAt` what the user would do in the list, then calls a read helper, which detects the
 * device and blocks in `read` until the window is done. The step has to be queued before that
 * call, as nothing after it runs while the window is open. Message boxes are answered by the
 * script and can be checked afterwards.
 */
#pragma once

#include "files/SdfExportPass.h"
#include "files/SdfReader.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/UiThread.h"
#include "recorders/DBApiMergeOptions.h"
#include "recorders/reading/TFormNewHartwatchReader.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/options/DBApi.h"
#include "testsupport/EraseRefusals.h"
#include "testsupport/HeldHw2Api.h"
#include "testsupport/Languages.h"
#include "testsupport/OptionsDatabaseFixture.h"
#include "testsupport/ServerHeaders.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/TextFit.h"
#include "testsupport/Waiting.h"
#include "testsupport/Windows.h"
#include "webservice/ServerRecords.h"

#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// The HW2 reader window over the real HW2Driver and simulated recorders, with an options database
// of its own and the message boxes answered by a script.

using Stage = TFormNewHartwatchReader::Stage;

// Minutes added to a recorder's local time to get UTC: with the time zone box ticked, 08:00:07 is
// listed as 06:00:07.
inline constexpr int biasEastOfUtc = -120;

// Works on its own copy, so the caller's beats keep their zeros; the order of the rest is
// unchanged, as in 800, 0, 810 giving 800, 810.
inline std::vector<std::uint16_t> withoutZeros(std::vector<std::uint16_t> values) {
    values.erase(std::remove(values.begin(), values.end(), 0), values.end());
    return values;
}

inline HW2_DeviceTime clock(int hour, int minute, int second = 0) {
    // The day comes before the month and the seconds before the minutes, so `clock(8, 3)` ends in
    // 0, 3.
    return HW2_DeviceTime{24, 5, 3, std::uint8_t(hour), 2, std::uint8_t(second), std::uint8_t(minute)};
}

inline TDateTime at(int hour, int minute, int second = 0) {
    return TDateTime::encode(2024, 3, 5, hour, minute, second);
}

// A measurement of 2024-03-05 listed from start to end, with about `beats` beats of 800 ms and
// 14-bit acceleration every 20 ms.
inline hw2sim::Measurement measurement(std::uint32_t id, HW2_DeviceTime start, HW2_DeviceTime end,
                                       int beats = 200) {
    hw2sim::RecordingPlan plan;
    plan.beats = beats;
    plan.fourteenBit = true;
    hw2sim::Measurement m = hw2sim::makeMeasurement(id, plan);
    // The listed times replace the plan's and need not match the beats: 100 beats sum to about 80
    // s even when the log is listed as an hour.
    m.start = start;
    m.end = end;
    return m;
}

using Headers = testsupport::ServerHeaders;

class NewHartwatchReaderWindowTest : public testsupport::OptionsDatabaseFixture {
protected:
    void SetUp() override {
        OptionsDatabaseFixture::SetUp();
        testsupport::useEnglishTexts();
        db.open(path);
        ASSERT_TRUE(backups.isValid());
        TFormNewHartwatchReader::Environment environment;
        // The window talks to the wrapper and not to the simulator directly, otherwise `holdErase`
        // would have no effect.
        environment.api = &recorders;
        environment.options = &db;
        environment.mergeOptions = &mergeOptions;
        environment.standardBias = [] { return biasEastOfUtc; };
        environment.isValidStart = [](TDateTime start) { return common().isValidStartTime(start); };
        // Looks the member up at each call, so a test can point `backupFolder` elsewhere between
        // two reads.
        environment.backupFolder = [this](const QString&, std::int64_t) { return backupFolder; };
        window.setEnvironment(environment);
    }

    std::shared_ptr<hw2sim::Recorder> recorder(const std::vector<hw2sim::Measurement>& measurements,
                                               const std::string& serial = "HW1234ABCDEF") {
        auto r = sim.simulator.addRecorder(serial);
        for (const hw2sim::Measurement& m : measurements)
            r->addMeasurement(m);
        return r;
    }

    // Runs the step inside the window's modal show once it has reached the stage.
    void whenAt(Stage stage, std::function<void()> step) {
        vcl::postToUiThread([this, stage, step] {
            const bool reached =
                testsupport::waitUntil([&] { return window.isVisible() && window.stage() == stage; });
            // A stage that is never reached fails the test without running the step, which would
            // otherwise click in a window that is not ready.
            EXPECT_TRUE(reached) << "stage " << int(stage) << " not reached";
            if (reached)
                step();
        });
    }

    reading::ReadOutcome readOnline(const Headers& headers,
                                    const QString& userName = QStringLiteral("Aino")) {
        EXPECT_EQ(window.detectDevice(), MeasurementsFound);
        reading::ReadRequest request;
        request.userName = userName;
        request.userId = 42;
        // Only the address is passed on, so `headers` must outlive the read.
        request.headers = &headers.list;
        request.checkLoaded = true;
        return window.read(request);
    }

    reading::ReadOutcome readOffline() {
        EXPECT_EQ(window.detectDevice(), MeasurementsFound);
        // The default request carries no server headers.
        return window.read({});
    }

    QStringList shownMessages() const {
        QStringList lines;
        // One entry per box, however many lines it has, so the list's size is also the number of
        // boxes.
        for (const auto& box : boxes.shown())
            lines += box.lines.join(u' ');
        return lines;
    }

    // Two logs of 160 s of beats; the second starts four minutes after the first ends.
    std::shared_ptr<hw2sim::Recorder> mergeableRecorder() {
        auto source = recorder(
            {measurement(1, clock(8, 0), clock(8, 3)), measurement(2, clock(8, 7, 0), clock(8, 10))});
        const auto ms = source->measurements();
        // The second start depends on the generated beats, so both logs are made once with
        // provisional times. 200 beats of about 800 ms end near 08:02:40, which puts the second
        // start near 08:06:40.
        const std::int64_t first = rrSum(withoutZeros(ms[0].expected.beats));
        hw2sim::Measurement second = ms[1];
        const TDateTime secondStart = TDateTime::fromMilliseconds(at(8, 0).toMilliseconds() + first + 240000);
        const DateTimeFields f = secondStart.decode();
        second.start =
            HW2_DeviceTime{24, 5, 3, std::uint8_t(f.hour), 2, std::uint8_t(f.second), std::uint8_t(f.minute)};
        // The provisional recorder has to go first, as its replacement uses the same serial.
        sim.simulator.removeRecorder("HW1234ABCDEF");
        return recorder({ms[0], second});
    }

    // Sorted by name, QDir's default, so a `.csv.zip` comes before the `.sdf` of the same base
    // name.
    QStringList backupFiles() const { return QDir(backupFolder).entryList(QDir::Files); }

    SimulatedHw2Recorders sim;
    // The driver, with an erase the test can hold.
    testsupport::HeldHw2Api recorders;
    DBApi db;
    DBApiMergeOptions mergeOptions{db};
    QTemporaryDir backups;
    QString backupFolder = backups.path();
    MessageBoxScript boxes;
    vcl::ScopedPrompts answering{boxes};
    // Declared last and so destroyed first, while the options, recorders and prompts it was given
    // still exist.
    TFormNewHartwatchReader window;
};

inline QString english(const char* id) {
    return testsupport::englishText(id);
}
