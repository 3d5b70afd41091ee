// Backups written while a recorder is read: the same files as the export after the merge writes.
#include "recorders/reading/StreamedBackups.h"

#include "recorders/reading/ReadResults.h"
#include "shell/common/TCommon.h"
#include "testsupport/ZipFixture.h"
#include "webservice/ServerRecords.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using testsupport::listTree;
using testsupport::readFile;

namespace {

constexpr std::int64_t minuteMs = 60000;

// Going through whole milliseconds keeps each start exact, where adding fractions of a day could
// be off by rounding. at(30) is 08:30:00, the time the second test expects in its file names.
TDateTime at(std::int64_t minutes) {
    return TDateTime::fromMilliseconds(TDateTime::encode(2024, 3, 5, 8, 0, 0).toMilliseconds() +
                                       minutes * minuteMs);
}

struct LogPlan {
    std::int64_t startMinute;
    int beats;       // of 800 ms
    double interval; // seconds per sample; 0: no samples
    bool acc16 = true;
};

// The duration is the sum of the beats, so 1000 beats of 800 ms last 800 s, or 13 min 20 s. A plan
// without an interval returns before the sampling fields are set, which leaves them at their
// defaults.
IbiDataElement readLog(const LogPlan& plan, int seed) {
    IbiDataElement e;
    e.start = at(plan.startMinute);
    e.rr->assign(std::size_t(plan.beats), 800);
    e.duration = rrSum(*e.rr);
    if (plan.interval <= 0)
        return e;
    e.acc16bit = plan.acc16;
    e.gScale = 8;
    e.accInterval = plan.interval;
    // Truncated to whole samples: 800 s at 0.02 s give 40000.
    const auto count = std::size_t(double(e.duration) / 1000.0 / plan.interval);
    for (std::size_t i = 0; i < count; ++i) {
        // The seed goes into the values and into one axis unchanged, so samples put in the wrong
        // log or order show up. The remainders keep the values within 16 and 8 bits.
        const int v = int(i) * 7 + seed * 1000;
        if (plan.acc16)
            e.acc16Samples->push_back({std::int16_t(v % 8000), std::int16_t(-v % 300), std::int16_t(seed)});
        else
            e.acc8Samples->push_back({std::int8_t(v % 120), std::int8_t(-seed), std::int8_t(i % 3)});
    }
    return e;
}

// The reference the stream is held against. Its limit of five minutes must equal the one given to
// StreamedBackups, or the two would join different logs.
std::vector<IbiDataElement> merged(std::vector<IbiDataElement> logs, bool merge) {
    if (!merge)
        return logs;
    DataMerger merger;
    merger.limit = TDateTime::fromMilliseconds(5 * minuteMs);
    merger.input = std::move(logs);
    merger.merge();
    return merger.output;
}

// Series are compared through their pointers, by content, because the stream and the merger build
// separate vectors.
void expectSame(const IbiDataElement& a, const IbiDataElement& b) {
    EXPECT_EQ(a.start.toMilliseconds(), b.start.toMilliseconds());
    EXPECT_EQ(a.duration, b.duration);
    EXPECT_EQ(*a.rr, *b.rr);
    EXPECT_EQ(a.acc16bit, b.acc16bit);
    EXPECT_EQ(a.gScale, b.gScale);
    EXPECT_EQ(a.accInterval, b.accInterval);
    EXPECT_EQ(*a.acc8Samples, *b.acc8Samples);
    EXPECT_EQ(*a.acc16Samples, *b.acc16Samples);
}

// Every file below the folder, acceleration archives unpacked: relative name and content.
std::map<std::string, QByteArray> contents(const QString& folder) {
    std::map<std::string, QByteArray> files;
    QTemporaryDir unpacked;
    for (const std::string& name : listTree(folder)) {
        const QString path = folder + u'/' + QString::fromStdString(name);
        if (!path.endsWith(QStringLiteral(".zip"))) {
            files[name] = readFile(path);
            continue;
        }
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. Chopping four characters turns "x.csv.zip" into "x.csv", the name
        // expected inside the archive.
        EXPECT_TRUE(TCommon::unzipFile(path, unpacked.path())) << name;
        const QString text = unpacked.path() + u'/' + QString::fromStdString(name).chopped(4);
        files[name] = readFile(text);
        QFile::remove(text);
    }
    return files;
}

} // namespace

TEST(StreamedBackupsTest, WritesWhatTheExportAfterTheMergeWrites) {
    struct Case {
        const char* name;
        bool merge;
        std::vector<LogPlan> logs;
        std::vector<std::int64_t> loadedDurations;
        std::size_t streamed; // archives the export takes from the stream
    };
    // In the first case 4000 beats end at 53:20 and the next log starts at 55:00, a pause of 100
    // s; the second ends at 95:00, 60 s before the third. In the loaded cases 1200 beats make
    // 960000 ms, and the merged run makes 160000 + 20000 + 80000 = 260000 ms. The run that is too
    // short lasts 100 s with its pause.
    const Case cases[] = {
        {"three joined with pauses", true, {{0, 4000, 0.02}, {55, 3000, 0.02}, {96, 3500, 0.02}}, {}, 1},
        {"a pause above the limit", true, {{0, 1000, 0.02}, {30, 1000, 0.02}}, {}, 2},
        {"other sampling starts a run", true, {{0, 1000, 0.02}, {15, 1000, 0.04}, {30, 1000, 0.04}}, {}, 2},
        {"8-bit samples joined", true, {{0, 1000, 0.04, false}, {15, 1000, 0.04, false}}, {}, 1},
        {"a log without samples", true, {{0, 1000, 0.02}, {15, 1000, 0}, {30, 1000, 0}}, {}, 1},
        {"kept apart", false, {{0, 1000, 0.02}, {15, 1000, 0.02}}, {}, 2},
        {"the loaded one is dropped", false, {{0, 1000, 0.02}, {15, 1200, 0.02}}, {960000}, 1},
        {"the merged run is loaded", true, {{0, 200, 0.02}, {3, 100, 0.02}}, {260000}, 0},
        {"the merged run is too short", true, {{0, 50, 0.02}, {1, 50, 0.02}}, {}, 0},
        {"same second, runs apart", false, {{0, 200, 0.02}, {0, 300, 0.02}}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IbiDataElement> logs;
        for (std::size_t i = 0; i < c.logs.size(); ++i)
            logs.push_back(readLog(c.logs[i], int(i) + 1));
        std::vector<RriHeader> headers;
        for (const std::int64_t duration : c.loadedDurations) {
            RriHeader header;
            header.dataSum = duration;
            headers.push_back(header);
        }
        // Pointers are collected in a second loop, after the headers vector has stopped growing,
        // because a push_back may move its elements.
        std::vector<RriHeader*> headerList;
        for (RriHeader& header : headers)
            headerList.push_back(&header);
        const LoadedMeasurements loaded(&headerList);
        std::vector<IbiDataElement> records = merged(logs, c.merge);

        QTemporaryDir streamedFolder;
        QTemporaryDir plainFolder;
        std::size_t taken = 0;
        {
            // The scope ends the stream before the folders are compared: an archive that no record
            // took, such as that of the loaded log, must be gone by then.
            StreamedBackups streamed(streamedFolder.path(), c.merge,
                                     TDateTime::fromMilliseconds(5 * minuteMs));
            for (const IbiDataElement& e : logs)
                streamed.add(e);
            streamed.close();
            // The logs joined as they came are what the merge gives, for exactly the logs read.
            EXPECT_FALSE(streamed.takeMerged(logs.size() + 1));
            const std::optional<std::vector<IbiDataElement>> joined = streamed.takeMerged(logs.size());
            ASSERT_EQ(joined.has_value(), c.merge);
            if (joined) {
                ASSERT_EQ(joined->size(), records.size());
                for (std::size_t i = 0; i < records.size(); ++i)
                    expectSame((*joined)[i], records[i]);
                EXPECT_FALSE(streamed.takeMerged(logs.size()));
            }
            // Filtering changes the records in place, so it has to wait until they have been
            // compared with the joined logs.
            filterResults(records, loaded);
            SdfExportPass pass;
            pass.items = &records;
            pass.folder = streamedFolder.path();
            // The callback refers to the stream, so the export has to run inside this scope. A
            // record for which the stream has no archive does not count as taken.
            pass.preparedArchive = [&](const IbiDataElement& record) {
                std::optional<PreparedArchive> prepared = streamed.take(record);
                taken += prepared ? 1 : 0;
                return prepared;
            };
            EXPECT_EQ(pass.run({}), SdfExportPass::Finished);
        }
        // The same filtered records are exported again without a callback; this folder is what the
        // streamed one must equal, in names and in unpacked content.
        SdfExportPass plain;
        plain.items = &records;
        plain.folder = plainFolder.path();
        EXPECT_EQ(plain.run({}), SdfExportPass::Finished);

        EXPECT_EQ(taken, c.streamed);
        EXPECT_EQ(listTree(streamedFolder.path()), listTree(plainFolder.path()));
        EXPECT_EQ(contents(streamedFolder.path()), contents(plainFolder.path()));
    }
}

// The archives are written while logs are added, before it is known whether a record will want
// them. Here none is taken, so destroying the stream has to clean up.
TEST(StreamedBackupsTest, WhatNoRecordTakesLeavesNoFileAndGivesItsNameBack) {
    QTemporaryDir folder;
    const IbiDataElement first = readLog({0, 500, 0.02}, 1);
    {
        StreamedBackups streamed(folder.path(), false, TDateTime::fromMilliseconds(5 * minuteMs));
        streamed.add(first);
        streamed.add(readLog({30, 500, 0.02}, 2));
        streamed.close();
        // Start and samples still match; only the duration moves from 400000 to 400800 ms. That is
        // enough for take to refuse, so a matching start alone does not hand out an archive.
        IbiDataElement other = first;
        other.duration += 800;
        EXPECT_FALSE(streamed.take(other)); // not what the stream joined
    }
    EXPECT_TRUE(listTree(folder.path()).empty());
    // Both names are free again: an export writes under the plain names.
    const std::vector<IbiDataElement> records{first, readLog({30, 500, 0.02}, 2)};
    SdfExportPass pass;
    pass.items = &records;
    pass.folder = folder.path();
    EXPECT_EQ(pass.run({}), SdfExportPass::Finished);
    // A name still held from the discarded stream would show here as a different file name.
    EXPECT_EQ(listTree(folder.path()),
              (std::vector<std::string>{"_05_03_2024_08_00_00.csv.zip", "_05_03_2024_08_00_00.sdf",
                                        "_05_03_2024_08_30_00.csv.zip", "_05_03_2024_08_30_00.sdf"}));
}
