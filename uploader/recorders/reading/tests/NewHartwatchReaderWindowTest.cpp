#include "NewHartwatchReaderWindowFixture.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QTest>

using testing::ElementsAre;

TEST_F(NewHartwatchReaderWindowTest, DetectionOutcomes) {
    struct Case {
        const char* name;
        int recorders;
        bool withMeasurements;
        bool refuseStatus;
        DeviceSearchOutcome outcome;
        QString serial;
    };
    const Case cases[] = {
        {"none", 0, false, false, NoDeviceFound, {}},
        {"one with measurements", 1, true, false, MeasurementsFound, QStringLiteral("HW0000000000")},
        {"one without measurements", 1, false, false, NoMeasurements, QStringLiteral("HW0000000000")},
        {"status refused", 1, true, true, SearchFailed, {}},
        {"two: found, nothing read", 2, true, false, MeasurementsFound, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<hw2sim::Recorder>> added;
        for (int i = 0; i < c.recorders; ++i) {
            const std::string serial = "HW000000000" + std::to_string(i);
            added.push_back(c.withMeasurements ? recorder({measurement(1, clock(8, 0), clock(9, 0))}, serial)
                                               : recorder({}, serial));
            hw2sim::Faults faults;
            if (c.refuseStatus)
                faults.refuse.insert('f');
            added.back()->setFaults(faults);
        }
        EXPECT_EQ(window.detectDevice(), c.outcome);
        EXPECT_EQ(window.facts().serial, c.serial);
        EXPECT_EQ(window.facts().deviceCount, c.recorders);
        EXPECT_EQ(window.facts().majorVersion, c.serial.isEmpty() ? -1 : 1);
        if (c.recorders == 2) {
            for (const auto& r : added)
                EXPECT_TRUE(r->received().empty() || r->received().size() < 2);
        }
        for (int i = 0; i < c.recorders; ++i)
            sim.simulator.removeRecorder("HW000000000" + std::to_string(i));
    }
}

TEST_F(NewHartwatchReaderWindowTest, AutomaticReadMatchesTheRecorderAndWritesBackups) {
    auto source = recorder(
        {measurement(7, clock(8, 0), clock(9, 0), 300), measurement(9, clock(11, 0), clock(12, 0), 250)});
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    Headers headers;
    bool listShown = false;
    vcl::postToUiThread([&] { listShown = window.stage() == Stage::List; });
    const reading::ReadOutcome outcome = readOnline(headers);

    EXPECT_FALSE(listShown);
    EXPECT_FALSE(outcome.errorFlag);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(window.HVMCheckBoxDeleteLogs->isChecked());
    EXPECT_TRUE(boxes.shown().empty()) << shownMessages().join(u'\n').toStdString();
    ASSERT_EQ(outcome.results.size(), 2u);
    const auto measurements = source->measurements();
    const TDateTime starts[] = {at(8, 0), at(11, 0)};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const IbiDataElement& result = outcome.results[i];
        const hw2sim::ExpectedSeries& expected = measurements[i].expected;
        EXPECT_EQ(result.start.toMilliseconds(), starts[i].toMilliseconds());
        EXPECT_EQ(*result.rr, withoutZeros(expected.beats));
        EXPECT_EQ(result.duration, rrSum(*result.rr));
        ASSERT_EQ(result.acc16Samples->size(), expected.axes.size());
        for (std::size_t s = 0; s < expected.axes.size(); s += 97)
            EXPECT_EQ((*result.acc16Samples)[s],
                      (AccData16bit{expected.axes[s][0], expected.axes[s][1], expected.axes[s][2]}));
        EXPECT_TRUE(result.acc16bit);
        EXPECT_DOUBLE_EQ(result.accInterval, 0.02);

        // The backup reads back as what was read.
        const QString file =
            SdfExportPass::basePath(backupFolder, QString(), result.start) + QStringLiteral(".sdf");
        TDateTime start;
        std::vector<std::uint16_t> rr;
        QString notes;
        EXPECT_EQ(SdfReader::parseSdfFile(file, start, rr, notes), 0) << file.toStdString();
        EXPECT_EQ(rr, *result.rr);
        EXPECT_EQ(start.toMilliseconds(), result.start.toMilliseconds());
    }
    EXPECT_EQ(backupFiles().filter(QStringLiteral(".sdf")).size(), 2);

    // Erasing: the same recorder is still there.
    EXPECT_TRUE(window.deleteLogs());
    EXPECT_TRUE(source->measurements().empty());
}

TEST_F(NewHartwatchReaderWindowTest, ListMarksLoadedShortAndInvalidLogs) {
    // 10:00 is on the server; 11:00 lasts 119 s; 12:00 exactly two minutes; the recorder's
    // start 2008-01-01 00:00 is not valid.
    recorder({measurement(1, clock(10, 0), clock(10, 30)), measurement(2, clock(11, 0), clock(11, 1, 59)),
              measurement(3, clock(12, 0), clock(12, 2)),
              measurement(4, HW2_DeviceTime{8, 1, 1, 0, 2, 0, 0}, HW2_DeviceTime{8, 1, 1, 1, 2, 0, 0})});
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"),
               true); // not taken: a start is invalid
    Headers headers;
    headers.add(TDateTime(at(10, 0).value() + 1e-11), 1);
    boxes.push({1, true});
    whenAt(Stage::List, [&] {
        testsupport::waitUntil([&] { return !boxes.shown().empty(); });
        vcl::StringGrid& grid = *window.AdvStringGridLogs;
        ASSERT_EQ(grid.rowCount(), 5);
        struct Row {
            bool tickBox;
            const char* loaded;
            bool red;
        };
        const Row rows[] = {{true, "", true}, {false, "X", false}, {false, "", false}, {true, "", false}};
        for (int r = 1; r <= 4; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(grid.hasCheckBox(0, r), rows[r - 1].tickBox);
            EXPECT_EQ(grid.cell(4, r), QString::fromLatin1(rows[r - 1].loaded));
            EXPECT_EQ(grid.cellColor(1, r) == QColor(Qt::red), rows[r - 1].red);
        }
        EXPECT_EQ(grid.cell(2, 3), QStringLiteral("00:01:59"));
        // OK with the invalid start ticked: refused.
        window.HVMButtonOK->click();
        EXPECT_EQ(window.stage(), Stage::List);
        window.HVMButtonCancel->click();
    });
    const reading::ReadOutcome outcome = readOnline(headers);
    EXPECT_EQ(outcome.result, 11);
    EXPECT_FALSE(outcome.errorFlag);
    EXPECT_THAT(shownMessages(),
                ElementsAre(english("form_dezuriv_reader_text16"), english("form_dezuriv_reader_text16")));
    EXPECT_EQ(boxes.shown()[0].checkBoxText, english("form_dezuriv_reader_text14"));
    EXPECT_TRUE(boxes.shown()[1].checkBoxText.isEmpty());
    EXPECT_FALSE(db.getBool(QStringLiteral("ShowMeasurementStartTimeWarning"), true));
}

TEST_F(NewHartwatchReaderWindowTest, ALogThatEndsBeforeItStartsSaysSoInItsRow) {
    // The recorder's clock went back an hour while it recorded the 12:00 log.
    recorder({measurement(1, clock(10, 0), clock(10, 30)), measurement(2, clock(12, 0), clock(11, 0))});
    whenAt(Stage::List, [&] {
        vcl::StringGrid& grid = *window.AdvStringGridLogs;
        ASSERT_EQ(grid.rowCount(), 3);
        EXPECT_TRUE(grid.hasCheckBox(0, 1));
        EXPECT_FALSE(grid.hasCheckBox(0, 2));
        EXPECT_EQ(grid.cell(0, 2), english("form_hartwatch_reader_ends_before_start"));
        EXPECT_EQ(grid.cell(2, 2), QString()) << "no negative duration";
        EXPECT_EQ(grid.cell(3, 2), at(11, 0).toDisplayText());
        window.HVMButtonOK->click();
    });
    const reading::ReadOutcome outcome = readOffline();
    EXPECT_EQ(outcome.result, 1);
    ASSERT_EQ(outcome.results.size(), 1u);
    EXPECT_EQ(outcome.results[0].start.toMilliseconds(), at(10, 0).toMilliseconds());
    EXPECT_TRUE(shownMessages().isEmpty()) << "not counted as too short";
}

TEST_F(NewHartwatchReaderWindowTest, TimeZoneTickedTwiceGivesBackTheFirstStarts) {
    recorder({measurement(1, clock(8, 0, 7), clock(9, 0)), measurement(2, clock(23, 30), clock(23, 59, 59))});
    whenAt(Stage::List, [&] {
        vcl::StringGrid& grid = *window.AdvStringGridLogs;
        const QStringList first = {grid.cell(1, 1), grid.cell(3, 1), grid.cell(1, 2), grid.cell(3, 2)};
        window.HVMCheckBoxSyncTimeZone->click();
        EXPECT_EQ(grid.cell(1, 1), (at(6, 0, 7)).toDisplayText());
        EXPECT_EQ(grid.cell(3, 2), (at(21, 59, 59)).toDisplayText());
        EXPECT_EQ(grid.cell(2, 1), QStringLiteral("00:59:53"));
        window.HVMCheckBoxSyncTimeZone->click();
        EXPECT_EQ((QStringList{grid.cell(1, 1), grid.cell(3, 1), grid.cell(1, 2), grid.cell(3, 2)}), first);
        window.HVMCheckBoxSyncTimeZone->click();
        window.HVMButtonCancel->click();
    });
    readOffline();
    EXPECT_TRUE(db.getBool(QStringLiteral("SyncHartWatchTimeZone"), false));

    // The option ticks the box at the next show, and the times are corrected from the start.
    TDateTime shown;
    whenAt(Stage::List, [&] {
        EXPECT_TRUE(window.HVMCheckBoxSyncTimeZone->isChecked());
        shown = window.logList().row(0).start();
        window.HVMButtonOK->click();
    });
    const reading::ReadOutcome outcome = readOffline();
    EXPECT_EQ(shown.toMilliseconds(), at(6, 0, 7).toMilliseconds());
    ASSERT_EQ(outcome.results.size(), 2u);
    EXPECT_EQ(outcome.results[0].start.toMilliseconds(), at(6, 0, 7).toMilliseconds());

    // Unticked, the stored choice goes back.
    whenAt(Stage::List, [&] {
        window.HVMCheckBoxSyncTimeZone->click();
        window.HVMButtonCancel->click();
    });
    readOffline();
    EXPECT_FALSE(db.getBool(QStringLiteral("SyncHartWatchTimeZone"), true));
}

TEST_F(NewHartwatchReaderWindowTest, LoadedDurationsAreDroppedOnlineAndKeptOffline) {
    auto source = recorder({measurement(1, clock(8, 0), clock(9, 0))});
    const std::int64_t duration = rrSum(withoutZeros(source->measurements()[0].expected.beats));
    Headers headers;
    headers.add(at(1, 0), duration);
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    reading::ReadOutcome outcome = readOnline(headers);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(outcome.results.empty());
    EXPECT_THAT(shownMessages(), ElementsAre(english("form_dezuriv_reader_text22")));
    EXPECT_TRUE(backupFiles().isEmpty());

    outcome = readOffline();
    ASSERT_EQ(outcome.results.size(), 1u);
    EXPECT_EQ(outcome.results[0].duration, duration);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(backupFiles().isEmpty()); // offline: no backups
}

// A log the read did not store keeps the recorder, which can only go whole: the automatic mode
// ticks the erase box, yet nothing is erased, and the box names each log kept under its reason.
// 11:00 is read and stored in every case.
TEST_F(NewHartwatchReaderWindowTest, ALogNotStoredByTheReadKeepsTheRecorderWhole) {
    enum class Early {
        ReadTooShort,    // listed for an hour, its beats sum to about 80 s: dropped after the read
        ReadAsOnService, // the service holds a measurement of its length: dropped after the read
        ListedOnService, // the service holds a measurement of its start: listed without a tick box
    };
    struct Case {
        const char* name;
        std::vector<Early> early; // 08:00, then 10:00
        QString droppedMessage;
        std::vector<int> notSavedRows; // grid rows, from 1: 08:00, then 10:00
        std::vector<int> onServiceRows;
    };
    const Case cases[] = {
        {"08:00 too short once read", {Early::ReadTooShort}, english("form_dezuriv_reader_text24"), {1}, {}},
        {"08:00 of a length the service holds",
         {Early::ReadAsOnService},
         english("form_dezuriv_reader_text25"),
         {},
         {1}},
        {"08:00 listed as on the service", {Early::ListedOnService}, {}, {}, {1}},
        {"08:00 too short once read, 10:00 listed as on the service",
         {Early::ReadTooShort, Early::ListedOnService},
         english("form_dezuriv_reader_text24"),
         {1},
         {2}},
    };
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.simulator.removeRecorder("HW1234ABCDEF");
        boxes = MessageBoxScript();
        Headers headers;
        std::vector<hw2sim::Measurement> logs;
        for (std::size_t i = 0; i < c.early.size(); ++i) {
            const int hour = i == 0 ? 8 : 10;
            // 11:00 has 200 beats: the one the service holds has a length of its own.
            const int beats = c.early[i] == Early::ReadTooShort ? 100 : 300;
            logs.push_back(measurement(std::uint32_t(i + 1), clock(hour, 0), clock(hour + 1, 0), beats));
            if (c.early[i] == Early::ReadAsOnService)
                headers.add(at(1, 0), rrSum(withoutZeros(logs.back().expected.beats)));
            if (c.early[i] == Early::ListedOnService)
                headers.add(at(hour, 0), 1);
        }
        logs.push_back(measurement(9, clock(11, 0), clock(12, 0)));
        auto source = recorder(logs);

        const reading::ReadOutcome outcome = readOnline(headers);
        ASSERT_EQ(outcome.results.size(), 1u);
        EXPECT_EQ(outcome.results[0].start.toMilliseconds(), at(11, 0).toMilliseconds());
        ASSERT_TRUE(window.HVMCheckBoxDeleteLogs->isChecked());

        EXPECT_FALSE(window.deleteLogs());
        EXPECT_FALSE(hasReceived(*source, hw2command::erase));
        EXPECT_EQ(source->measurements().size(), logs.size());
        // The rows' starts as the list showed them.
        const auto shown = [this](const std::vector<int>& rows) {
            QStringList starts;
            for (int row : rows)
                starts << window.AdvStringGridLogs->cell(1, row);
            return starts;
        };
        QStringList expected;
        if (!c.droppedMessage.isEmpty())
            expected << c.droppedMessage;
        expected << testsupport::logsKeptText(shown(c.notSavedRows), shown(c.onServiceRows));
        EXPECT_EQ(shownMessages(), expected);
        if (c.notSavedRows.empty()) {
            EXPECT_FALSE(shownMessages().join(u' ').contains(testsupport::notSavedSentence()));
        }
    }
}

TEST_F(NewHartwatchReaderWindowTest, MergeQuestionRemembersNo) {
    const auto source = mergeableRecorder();
    const auto ms = source->measurements();
    const hw2sim::Measurement& second = ms[1];
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    boxes.push({vcl::mrNo, true});

    reading::ReadOutcome outcome = readOffline();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, english("form_merge_tool_text1"));
    EXPECT_EQ(boxes.shown()[0].lines.join(u' '),
              english("form_merge_tool_text2").replace(QStringLiteral("%s"), QStringLiteral("0:05:00")));
    EXPECT_EQ(outcome.results.size(), 2u);
    EXPECT_EQ(db.getInt(QStringLiteral("UseMergeTool"), 0), 2);

    outcome = readOffline();
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(outcome.results.size(), 2u);

    db.setInt(QStringLiteral("UseMergeTool"), 1);
    outcome = readOffline();
    ASSERT_EQ(outcome.results.size(), 1u);
    EXPECT_EQ(outcome.results[0].rr->size(),
              ms[0].expected.beats.size() + 4 + second.expected.beats.size() -
                  std::count(ms[0].expected.beats.begin(), ms[0].expected.beats.end(), 0) -
                  std::count(second.expected.beats.begin(), second.expected.beats.end(), 0));
}

TEST_F(NewHartwatchReaderWindowTest, MergedBackupsAreWrittenAsTheLogsCome) {
    // Merging decided beforehand: the logs are joined and the acceleration backup is written while
    // the recorder is read.
    const auto ms = mergeableRecorder()->measurements();
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    db.setInt(QStringLiteral("UseMergeTool"), 1);
    Headers headers;
    reading::ReadOutcome outcome = readOnline(headers);
    ASSERT_EQ(outcome.results.size(), 1u);
    const IbiDataElement& merged = outcome.results[0];
    // Four minutes of pause: three gap fillers and the rest.
    const std::vector<std::uint16_t> first = withoutZeros(ms[0].expected.beats);
    const std::vector<std::uint16_t> second = withoutZeros(ms[1].expected.beats);
    ASSERT_EQ(merged.rr->size(), first.size() + 4 + second.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), merged.rr->begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), merged.rr->end() - std::ptrdiff_t(second.size())));
    EXPECT_EQ(merged.duration, rrSum(*merged.rr));
    const QString name = QFileInfo(SdfExportPass::basePath(backupFolder, {}, merged.start)).fileName();
    EXPECT_EQ(backupFiles(), (QStringList{name + QStringLiteral(".csv.zip"), name + QStringLiteral(".sdf")}));
    QTemporaryDir out;
    ASSERT_TRUE(TCommon::unzipFile(backupFolder + u'/' + name + QStringLiteral(".csv.zip"), out.path()));
    bool is16Bit = false;
    std::vector<AccData8bit> acc8;
    std::vector<AccData16bit> acc16;
    double period = 0;
    std::int32_t gScale = 0;
    ASSERT_TRUE(SdfReader::parseAccelerationCsv(out.path() + u'/' + name + QStringLiteral(".csv"), is16Bit,
                                                acc8, acc16, period, gScale));
    EXPECT_TRUE(is16Bit);
    EXPECT_DOUBLE_EQ(period, 0.02);
    EXPECT_EQ(acc16, *merged.acc16Samples);
    EXPECT_TRUE(boxes.shown().empty()) << shownMessages().join(u'\n').toStdString();

    // The same read again into a folder that cannot be written: the user is told.
    backupFolder = backups.filePath(QStringLiteral("not-a-folder"));
    QFile blocker(backupFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    outcome = readOnline(headers);
    EXPECT_EQ(outcome.results.size(), 1u);
    EXPECT_THAT(shownMessages(), ElementsAre(english("form_hartwatch_reader_backup_failed")));
}

TEST_F(NewHartwatchReaderWindowTest, UnwritableBackupFolderStillFinishesTheRead) {
    recorder({measurement(1, clock(8, 0), clock(9, 0))});
    // A file where the folder should be: nothing can be written there, whoever runs the test.
    backupFolder = backups.filePath(QStringLiteral("not-a-folder"));
    QFile blocker(backupFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    Headers headers;
    const reading::ReadOutcome outcome = readOnline(headers);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_FALSE(outcome.errorFlag);
    EXPECT_EQ(outcome.results.size(), 1u);
    EXPECT_THAT(shownMessages(), ElementsAre(english("form_hartwatch_reader_backup_failed")));
}

TEST_F(NewHartwatchReaderWindowTest, CloseIsRefusedWhileReadingAndAnUnpluggedRecorderEndsTheRead) {
    auto source = recorder({measurement(1, clock(8, 0), clock(9, 0))});
    hw2sim::Faults faults;
    faults.stallOn = '5';
    whenAt(Stage::List, [&] {
        source->setFaults(faults);
        window.HVMButtonOK->click();
        EXPECT_EQ(window.stage(), Stage::Reading);
        testsupport::waitFor(std::chrono::milliseconds(50));
        testsupport::pressCloseBox(window);
        window.HVMButtonCancel->click();
        EXPECT_TRUE(window.isVisible());
        sim.simulator.removeRecorder("HW1234ABCDEF");
    });
    const reading::ReadOutcome outcome = readOffline();
    EXPECT_TRUE(outcome.errorFlag);
    EXPECT_TRUE(outcome.results.empty());
    EXPECT_TRUE(window.deleteLogs()); // the erase box was not ticked: nothing asked
    EXPECT_EQ(source->measurements().size(), 1u);
}

TEST_F(NewHartwatchReaderWindowTest, AnUnfinishedReadErasesNothing) {
    // The automatic mode ticks the erase box; the stream breaks off, and the recorder that is
    // still there answers every later command.
    auto source = recorder({measurement(1, clock(8, 0), clock(9, 0))});
    hw2sim::Faults faults;
    faults.cutStreamAfterBlocks = 2;
    source->setFaults(faults);
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    const reading::ReadOutcome outcome = readOffline();
    EXPECT_TRUE(outcome.errorFlag);
    EXPECT_TRUE(outcome.results.empty());
    EXPECT_TRUE(window.HVMCheckBoxDeleteLogs->isChecked());
    EXPECT_FALSE(window.deleteLogs());
    EXPECT_EQ(source->measurements().size(), 1u);
    EXPECT_THAT(shownMessages(), ElementsAre(english("form_hartwatch_reader_erase_refused")));
}

// The window that asked for the erase after the read (the reader window has closed by then) is
// closed by its close box while the erase waits: it stays open until the wait is over, and the
// refused erase is told.
TEST_F(NewHartwatchReaderWindowTest, TheAskingWindowCannotBeClosedUnderTheErase) {
    auto source = recorder({measurement(1, clock(8, 0), clock(9, 0))});
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    ASSERT_EQ(readOffline().result, 1);
    vcl::Form asking;
    asking.show();
    testsupport::Gate held;
    recorders.holdErase(held);
    bool openAfterTheCloseBox = false;
    vcl::postToUiThread(
        [&] {
            ASSERT_TRUE(testsupport::waitUntil([&] { return held.arrived(); }));
            testsupport::pressCloseBox(asking);
            testsupport::pressCloseBox(window);
            openAfterTheCloseBox = asking.isVisible();
            held.open();
        },
        &asking);

    EXPECT_FALSE(window.deleteLogs());
    EXPECT_TRUE(openAfterTheCloseBox) << "the window closed under the erase";
    EXPECT_FALSE(recorders.eraseReleasedByTheLimit());
    EXPECT_EQ(source->measurements().size(), 1u);
    EXPECT_THAT(shownMessages(), ElementsAre(english("form_hartwatch_reader_erase_refused")));
    testsupport::pressCloseBox(asking);
    EXPECT_FALSE(asking.isVisible());
}

TEST_F(NewHartwatchReaderWindowTest, SwappedRecorderIsNotErased) {
    recorder({measurement(1, clock(8, 0), clock(9, 0))});
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    const reading::ReadOutcome outcome = readOffline();
    ASSERT_EQ(outcome.result, 1);
    sim.simulator.removeRecorder("HW1234ABCDEF");
    auto other = recorder({measurement(5, clock(8, 0), clock(9, 0))}, "HW9999999999");
    EXPECT_FALSE(window.deleteLogs());
    EXPECT_EQ(other->measurements().size(), 1u);
    EXPECT_THAT(shownMessages(), ElementsAre(english("form_hartwatch_reader_erase_refused")));
}

// The recorder that was detected is taken out and another one with a log of the same id plugged
// in, before the list is shown or before the chosen logs are read: nothing of the other one is
// listed or read, and the read fails.
TEST_F(NewHartwatchReaderWindowTest, ASwappedRecorderIsNotRead) {
    for (const bool beforeTheList : {true, false}) {
        SCOPED_TRACE(beforeTheList ? "before the list" : "before the read");
        recorder({measurement(1, clock(8, 0), clock(9, 0))});
        ASSERT_EQ(window.detectDevice(), MeasurementsFound);
        std::shared_ptr<hw2sim::Recorder> other;
        const auto swap = [&] {
            sim.simulator.removeRecorder("HW1234ABCDEF");
            other = recorder({measurement(1, clock(8, 0), clock(9, 0))}, "HW9999999999");
        };
        if (beforeTheList) {
            swap();
            // A list shown of the other recorder would wait for the user: cancelled then.
            vcl::postToUiThread([this] {
                testsupport::waitUntil(
                    [this] { return !window.isVisible() || window.stage() == Stage::List; });
                if (window.isVisible())
                    window.HVMButtonCancel->click();
            });
        } else {
            whenAt(Stage::List, [&] {
                swap();
                window.HVMButtonOK->click();
            });
        }
        const reading::ReadOutcome outcome = window.read({});
        ASSERT_TRUE(other);
        EXPECT_TRUE(outcome.errorFlag);
        EXPECT_TRUE(outcome.results.empty());
        EXPECT_FALSE(hasReceived(*other, hw2command::listFirst));
        EXPECT_FALSE(hasReceived(*other, hw2command::readData));
        sim.simulator.removeRecorder("HW9999999999");
    }
}

// A recorder that does not answer the erase holds the driver for its time-out, not the
// user-interface thread: a call queued meanwhile runs while the erase is pending, the program's
// windows take no input until it ends, and the refusal is reported once the driver gives up.
TEST_F(NewHartwatchReaderWindowTest, SilentRecorderDoesNotHoldTheWindowsDuringTheErase) {
    auto source = recorder({measurement(1, clock(8, 0), clock(9, 0))});
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    ASSERT_EQ(readOffline().result, 1);
    silenceFrom(*source, hw2command::erase);
    QWidget caller; // the window whose flow asked for the erase
    caller.show();
    bool erasing = true;
    bool ranWhileErasing = false;
    bool callerTookInput = true;
    QObject context;
    vcl::postToUiThread(
        [&] {
            ranWhileErasing =
                testsupport::waitUntil([&] { return hasReceived(*source, hw2command::erase); }) && erasing;
            callerTookInput = caller.isEnabled();
        },
        &context);

    EXPECT_FALSE(window.deleteLogs());
    erasing = false;
    EXPECT_TRUE(ranWhileErasing);
    EXPECT_FALSE(callerTookInput);
    EXPECT_TRUE(caller.isEnabled());
    EXPECT_EQ(source->measurements().size(), 1u);
    EXPECT_THAT(shownMessages(), ElementsAre(english("form_hartwatch_reader_erase_refused")));
}

TEST_F(NewHartwatchReaderWindowTest, EmptyRecorderClosesWithTheErrorFlag) {
    recorder({});
    EXPECT_EQ(window.detectDevice(), NoMeasurements);
    const reading::ReadOutcome outcome = window.read({});
    EXPECT_TRUE(outcome.errorFlag);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(NewHartwatchReaderWindowTest, ScreenshotsInEachLanguage) {
    recorder({measurement(1, clock(8, 0), clock(9, 0)), measurement(2, clock(10, 0), clock(10, 1)),
              measurement(3, clock(12, 0), clock(11, 0))});
    for (const testsupport::Language& language : testsupport::languages()) {
        testsupport::useLanguage(language.slot);
        whenAt(Stage::List, [&] {
            testsupport::waitUntil([&] { return !boxes.shown().empty(); });
            testsupport::saveScreenshot(window, QStringLiteral("reading-new-hartwatch-reader"),
                                        language.code);
            testsupport::expectNoClippedText(window, QString::fromLatin1(language.code));
            // The reason a log cannot be loaded fits where its tick box would be.
            const vcl::StringGrid& grid = *window.AdvStringGridLogs;
            const QString reason = grid.cell(0, 3);
            EXPECT_FALSE(reason.isEmpty());
            EXPECT_LT(grid.table()->fontMetrics().horizontalAdvance(reason) + 8, grid.colWidth(0))
                << reason.toStdString();
            window.HVMButtonCancel->click();
        });
        boxes.push({1, false});
        readOffline();
    }
    testsupport::useEnglishTexts();
}

// The box of a refused erase with logs of both kinds, shown as the program shows it, in every
// language: its whole text fits, each kind under its own sentence.
TEST_F(NewHartwatchReaderWindowTest, LogsKeptBoxInEachLanguage) {
    // 08:00 is too short once read, 10:00 is on the service, 11:00 is stored.
    recorder({measurement(1, clock(8, 0), clock(9, 0), 100), measurement(2, clock(10, 0), clock(11, 0)),
              measurement(3, clock(11, 0), clock(12, 0))});
    Headers headers;
    headers.add(at(10, 0), 1);
    db.setBool(QStringLiteral("LoadAndDeleteMeasurementsAutomatically"), true);
    struct Photographing : vcl::Prompts {
        explicit Photographing(MessageBoxScript& script) : script(script) {}
        bool answerModal(vcl::Form& form) override {
            if (auto* box = qobject_cast<TFormHVMDialog*>(&form); box && language) {
                // Shown and painted, as the user sees it: a paint fits the window to the lines
                // its message wraps into at its final width.
                box->show();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
                box->repaint();
                testsupport::saveScreenshot(*box, QStringLiteral("reading-logs-kept-box"), language->code);
                testsupport::expectNoClippedText(*box, QString::fromLatin1(language->code));
                box->hide();
            }
            return script.answerModal(form);
        }
        MessageBoxScript& script;
        const testsupport::Language* language = nullptr; // while the erase is asked for
    } photographing(boxes);
    vcl::ScopedPrompts showing(photographing);
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        ASSERT_EQ(readOnline(headers).results.size(), 1u);
        photographing.language = &language;
        EXPECT_FALSE(window.deleteLogs());
        photographing.language = nullptr;
        const QString shown = boxes.messages().last();
        for (const char* sentence :
             {"form_hartwatch_reader_erase_kept_not_saved", "form_hartwatch_reader_erase_kept_on_service"})
            EXPECT_TRUE(shown.contains(localizedText(sentence).remove(QStringLiteral("%s")))) << sentence;
    }
    testsupport::useEnglishTexts();
}
