// Export files, in a time zone that is not UTC (NonUtcZone.cpp): names and texts stay UTC.
#include "Plugin/ExportFiles.h"

#include "Plugin/tests/harness/ZipReading.h"
#include "testsupport/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace plugin;
using pluginharness::readFile;
using pluginharness::readZip;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMarch5th = 1394010422000; // 2014-03-05 09:07:02 UTC

class ExportFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder_.empty()); }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TemporaryFolder temporary_;
    const std::string folder_ = temporary_.path();
};

RrDataRecord sampleRecord(std::int64_t start, std::size_t samples8) {
    RrDataRecord r;
    r.startTime = start;
    *r.rr = {1000, 65535, 3395};
    r.duration = 69930;
    r.accSampling = 0.02;
    r.accGScale = 2;
    for (std::size_t i = 0; i < samples8; ++i)
        r.acc8->push_back({static_cast<std::int8_t>(i), -5, 127});
    return r;
}

} // namespace

TEST(ExportFiles, TimesAreUtcWhateverTheZone) {
    ASSERT_NE(std::string(getenv("TZ")), "UTC");
    struct Case {
        const char* name;
        std::int64_t start;
        std::optional<std::string> stamp;
        std::optional<std::string> text;
    } cases[] = {
        {"5 March 2014", kMarch5th, "05_03_2014_09_07_02", "05.03.2014 09:07.02"},
        {"milliseconds are cut", kMarch5th + 999, "05_03_2014_09_07_02", "05.03.2014 09:07.02"},
        {"the epoch", 0, "01_01_1970_00_00_00", "01.01.1970 00:00.00"},
        {"before 1970", -1000, std::nullopt, std::nullopt},
        {"last second of 3000", 32535215999000, "31_12_3000_23_59_59", "31.12.3000 23:59.59"},
        {"after 3000", 32535216000000, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatTime(c.start, kStampPattern), c.stamp);
        EXPECT_EQ(formatTime(c.start, kStartTextPattern), c.text);
    }
}

TEST(ExportFiles, SdfText) {
    EXPECT_EQ(sdfText(sampleRecord(kMarch5th, 0), "05.03.2014 09:07.02"),
              "[HEADER]\r\nNOTES=\r\nSTARTTIME=05.03.2014 09:07.02\r\n[POINTS]\r\n[CUSTOM1]\r\n"
              "1000\r\n65535\r\n3395\r\n");
}

TEST(ExportFiles, CsvTextFollowsTheSampleInterval) {
    struct Case {
        const char* name;
        double interval;
        bool sixteen;
        const char* sampling;
        const char* rows;
    } cases[] = {
        {"0.02 s, 8-bit", 0.02, false, "SAMPLING;50.00Hz", "0;1;-2;3\r\n20;1;-2;3\r\n40;1;-2;3\r\n"},
        {"0.0025 s", 0.0025, false, "SAMPLING;400.00Hz", "0;1;-2;3\r\n2;1;-2;3\r\n4;1;-2;3\r\n"},
        {"0.00125 s", 0.00125, false, "SAMPLING;800.00Hz", "0;1;-2;3\r\n1;1;-2;3\r\n2;1;-2;3\r\n"},
        {"0.64 s, 14-bit", 0.64, true, "SAMPLING;1.56Hz", "0;1;-2;3\r\n640;1;-2;3\r\n1280;1;-2;3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RrDataRecord r;
        r.accSampling = c.interval;
        r.accGScale = 8;
        r.accDataIs16bit = c.sixteen;
        if (c.sixteen)
            r.acc16->assign(3, AccData16bit{1, -2, 3});
        else
            r.acc8->assign(3, AccData8bit{1, -2, 3});
        EXPECT_EQ(csvText(r, "05.03.2014 09:07.02"),
                  std::string("STARTTIME;05.03.2014 09:07.02\r\nGSCALE;8G\r\n") + c.sampling +
                      "\r\nSAMPLESIZE;" + (c.sixteen ? "14bit" : "8bit") +
                      "\r\nCumulative time (ms);X;Y;Z\r\n" + c.rows);
    }
}

TEST_F(ExportFolder, WithoutSamplesOnlyTheSdf) {
    ASSERT_TRUE(exportMeasurement(sampleRecord(kMarch5th, 0), folder_));
    EXPECT_EQ(files(), std::vector<std::string>{"05_03_2014_09_07_02.sdf"});
    EXPECT_EQ(readFile(folder_ + "/05_03_2014_09_07_02.sdf"),
              sdfText(sampleRecord(kMarch5th, 0), "05.03.2014 09:07.02"));
}

TEST_F(ExportFolder, SamplesGoIntoAZippedCsv) {
    const RrDataRecord record = sampleRecord(kMarch5th, 3);
    ASSERT_TRUE(exportMeasurement(record, folder_));
    EXPECT_EQ(files(), (std::vector<std::string>{"05_03_2014_09_07_02.csv.zip", "05_03_2014_09_07_02.sdf"}));
    const auto entries = readZip(folder_ + "/05_03_2014_09_07_02.csv.zip");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->begin()->first, "05_03_2014_09_07_02.csv");
    EXPECT_EQ(entries->begin()->second, csvText(record, "05.03.2014 09:07.02"));
    EXPECT_NE(entries->begin()->second.find("\r\n40;2;-5;127\r\n"), std::string::npos);
}

TEST_F(ExportFolder, TheSameSecondTwiceKeepsBothCopies) {
    ASSERT_TRUE(exportMeasurement(sampleRecord(kMarch5th + 500, 1), folder_));
    ASSERT_TRUE(exportMeasurement(sampleRecord(kMarch5th, 0), folder_));
    EXPECT_EQ(files(), (std::vector<std::string>{"05_03_2014_09_07_02.csv.zip", "05_03_2014_09_07_02.sdf",
                                                 "05_03_2014_09_07_02_2.sdf"}));
}

TEST_F(ExportFolder, FailuresWriteNothing) {
    EXPECT_FALSE(exportMeasurement(sampleRecord(-5000, 3), folder_));
    EXPECT_FALSE(exportMeasurement(sampleRecord(kMarch5th, 3), folder_ + "/missing"));
    EXPECT_TRUE(files().empty());
}
