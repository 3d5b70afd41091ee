// The log's texts (local time: NonUtcZone.cpp puts these tests 5:45 east of UTC) and the choice
// of the data folder.
#include "Plugin/PluginLog.h"

#include "Plugin/DataFolder.h"
#include "Plugin/tests/harness/ZipReading.h"
#include "testsupport/EnvScope.h"
#include "testsupport/TemporaryFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace plugin;
using testsupport::EnvScope;
namespace fs = std::filesystem;

TEST(PluginLog, TimeTextIsLocalWithTheDayPadded) {
    struct Case {
        std::time_t utc;
        const char* local;
    } cases[] = {
        {1362474423, "Tue Mar 05 14:52:03 2013"}, // 09:07:03 UTC
        {1362528000, "Wed Mar 06 05:45:00 2013"}, // midnight UTC, the next local day
        {946684800, "Sat Jan 01 05:45:00 2000"},
        {1704048300, "Mon Jan 01 00:30:00 2024"}, // 18:45 UTC on New Year's Eve
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        EXPECT_EQ(formatLogTime(c.utc), c.local);
    }
}

TEST(PluginLog, EntryText) {
    struct Case {
        const char* name;
        std::optional<std::string> extra;
        const char* text;
    } cases[] = {
        {"message only", std::nullopt, "Tue Mar 05 09:07:03 2013 --- Plugin instance start\r\n"},
        {"empty extra text", "", "Tue Mar 05 09:07:03 2013 --- Plugin instance start\r\n\r\n"},
        {"extra lines", "a\nb", "Tue Mar 05 09:07:03 2013 --- Plugin instance start\r\na\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(logEntryText("Tue Mar 05 09:07:03 2013", "Plugin instance start", c.extra), c.text);
    }
}

TEST(PluginLog, DriverLinesBecomeOneText) {
    struct Case {
        const char* name;
        std::string buffer;
        const char* text;
    } cases[] = {
        {"nothing logged", std::string(16, '\0'), ""},
        {"one line", std::string("get status (hw1)\0\0\0", 19), "get status (hw1)"},
        {"several lines", std::string("open\0get status\0get settings\0\0\0", 31),
         "open\nget status\nget settings"},
        {"stale bytes after the end are not read", std::string("new\0\0old line\0\0", 15), "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(driverLogText(c.buffer.data(), c.buffer.size()), c.text);
    }
}

class DataFolderChoice : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(root_.empty()); }

    // A file where a folder is needed makes a base unusable, also for root.
    void block(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "in the way";
    }

    testsupport::TemporaryFolder temporary_;
    const std::string root_ = temporary_.path();
};

TEST_F(DataFolderChoice, FirstUsableBaseWins) {
    const std::string dataHome = root_ + "/data";
    const std::string home = root_ + "/home";
    struct Case {
        const char* name;
        bool blockDataHome;
        bool blockHome;
        std::string expected;
    } cases[] = {
        {"the data home", false, false, dataHome + "/Havelmoor Files/Zeredira Plugin/hw2_log"},
        {"the home folder when the data home cannot be used", true, false,
         home + "/.local/share/Havelmoor Files/Zeredira Plugin/hw2_log"},
        {"none", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dataHome);
        fs::remove_all(home);
        if (c.blockDataHome)
            block(dataHome + "/Havelmoor Files");
        if (c.blockHome)
            block(home + "/.local/share/Havelmoor Files/Zeredira Plugin");
        EnvScope dataHomeScope(kDataHomeVariable, dataHome);
        EnvScope homeScope("HOME", home);
        EXPECT_EQ(getDataFolder("hw2_log"), c.expected);
        if (!c.expected.empty()) {
            EXPECT_TRUE(fs::is_directory(c.expected)) << "the missing tree is made in one go";
            EXPECT_FALSE(fs::exists(c.expected + "/test.tmp"));
        }
    }
}

TEST_F(DataFolderChoice, DataHomeDefaultsFollowXdg) {
    EnvScope noOverride(kDataHomeVariable, nullptr);
    EnvScope home("HOME", root_ + "/home");
    {
        EnvScope xdg("XDG_DATA_HOME", root_ + "/xdg");
        EXPECT_EQ(dataFolderBases(), (std::vector<fs::path>{root_ + "/xdg", root_ + "/home/.local/share"}));
    }
    {
        EnvScope relativeXdg("XDG_DATA_HOME", "relative/path");
        EXPECT_EQ(dataFolderBases(), std::vector<fs::path>{root_ + "/home/.local/share"});
    }
}

TEST_F(DataFolderChoice, LogEntriesAppendAndVanishWithoutAFolder) {
    EnvScope dataHome(kDataHomeVariable, root_ + "/data");
    EnvScope home("HOME", root_ + "/home");
    writeLogEntry("first");
    writeLogEntry("second", std::string("x\ny"));
    const auto log =
        pluginharness::readFile(root_ + "/data/Havelmoor Files/Zeredira Plugin/hw2_log/hw2_log.txt");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find(" --- first\r\n"), std::string::npos);
    EXPECT_NE(log->find(" --- second\r\nx\r\ny\r\n"), std::string::npos);
    EXPECT_LT(log->find("first"), log->find("second"));

    fs::remove_all(root_ + "/data");
    block(root_ + "/data/Havelmoor Files");
    block(root_ + "/home/.local/share/Havelmoor Files");
    writeLogEntry("dropped"); // no folder: silently nothing
    EXPECT_FALSE(fs::exists(root_ + "/home/.local/share/Havelmoor Files/Zeredira Plugin"));
}

TEST_F(DataFolderChoice, TheLogStaysBoundedHoweverOftenItIsWritten) {
    EnvScope dataHome(kDataHomeVariable, root_ + "/data");
    const std::string folder = root_ + "/data/Havelmoor Files/Zeredira Plugin/hw2_log";
    const std::string lines(256 * 1024, 'x'); // a full driver trace
    const int entries = 3 * static_cast<int>(kMaxLogBytes / lines.size());
    for (int i = 0; i < entries; ++i)
        writeLogEntry("driver log " + std::to_string(i), lines);

    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(folder))
        names.push_back(file.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{kLogFileName, kPreviousLogFileName}));
    const auto current = pluginharness::readFile(folder + "/" + kLogFileName);
    const auto previous = pluginharness::readFile(folder + "/" + kPreviousLogFileName);
    ASSERT_TRUE(current && previous);
    EXPECT_LE(current->size(), kMaxLogBytes);
    EXPECT_LE(previous->size(), kMaxLogBytes);
    // The newest entry is in the log, the ones before it in the previous file, nothing lost between.
    const std::string last = " --- driver log " + std::to_string(entries - 1) + "\r\n";
    EXPECT_NE(current->find(last), std::string::npos);
    const std::size_t firstKept = current->find(" --- driver log ");
    ASSERT_NE(firstKept, std::string::npos);
    const int firstNumber = std::stoi(current->substr(firstKept + 16));
    EXPECT_NE(previous->find(" --- driver log " + std::to_string(firstNumber - 1) + "\r\n"),
              std::string::npos);
}

TEST(DataFolderNames, OnlyOnePlainComponent) {
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {
        {"export", true},     {"Mittaukset 2014", true},
        {"a.b-c_d", true},    {"..", false},
        {".", false},         {"", false},
        {"../x", false},      {"a/b", false},
        {"/tmp/x", false},    {"C:\\x", false},
        {"..\\..\\x", false}, {"line\nbreak", false},
        {"tab\there", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isPlainFolderName(c.name), c.plain);
    }
    EXPECT_TRUE(isPlainFolderName(std::string(255, 'a')));
    EXPECT_FALSE(isPlainFolderName(std::string(256, 'a')));
}
