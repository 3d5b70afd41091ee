/*
 * Checks the replies and state changes of the simulated recorder without a terminal, by calling
 * answer directly with a command. Most tests begin with one known measurement and compare whole
 * replies, including the closing CR LF '>'; faults are passed in separately, so the same state can
 * be asked with and without them. The last test covers the text settings instead and compares the
 * exact error messages of applySetting.
 */
#include "simulators/hmoor/RecorderModel.h"

#include "simulators/hmoor/SimConfig.h"

#include <gtest/gtest.h>

namespace hmoorsim {
namespace {

// The second interval, 0x1234, has two different bytes, so a swapped byte order shows up in the
// data tests.
RecorderState stateWithOneMeasurement() {
    RecorderState state;
    Measurement measurement;
    measurement.start = {3, 5, 9, 2, 3, 1, 14};
    measurement.end = {7, 6, 10, 2, 3, 1, 14};
    measurement.extraField = 42;
    measurement.data = rrData({800, 0x1234});
    state.measurements.push_back(measurement);
    return state;
}

TEST(RecorderModel, AnswersSettingsReads) {
    RecorderState state = stateWithOneMeasurement();
    const Faults faults;
    // The clock is expected as two digits per field, seconds first, and an unknown command as a
    // question mark.
    const std::pair<std::string, std::string> cases[] = {
        {"CG1", "1:Test Person\r\n>"},
        {"CG2", "2:+0200\r\n>"},
        {"CG3", "3:20\r\n>"},
        {"CGC", "C:1\r\n>"},
        {"CG8", "8:03050902030114\r\n>"},
        {"CGS", "S:HV123456\r\n>"},
        {"XYZ", "?\r\n>"},
    };
    for (const auto& [command, reply] : cases)
        EXPECT_EQ(answer(state, faults, command), reply) << command;
}

// A write is answered with the item and a verdict digit: 0 for accepted, 1 for refused. CS8:123 is
// refused because a clock has fourteen digits, CSB:5 because B is read-only.
TEST(RecorderModel, SettingsWritesChangeStateOrAreRefused) {
    RecorderState state;
    Faults faults;
    EXPECT_EQ(answer(state, faults, "CS9:45"), "90\r\n>");
    EXPECT_EQ(state.integers['9'], 45);
    EXPECT_EQ(answer(state, faults, "CS8:01020304050614"), "80\r\n>");
    EXPECT_EQ(state.clock, (ClockFields{1, 2, 3, 4, 5, 6, 14}));
    EXPECT_EQ(answer(state, faults, "CS1:Anna"), "10\r\n>");
    EXPECT_EQ(state.userName, "Anna");
    EXPECT_EQ(answer(state, faults, "CS8:123"), "81\r\n>");
    EXPECT_EQ(answer(state, faults, "CSB:5"), "B1\r\n>");

    // A configured verdict replaces the normal one and must also keep the value from being stored:
    // item 3 still has its default 20.
    faults.refusals['3'] = '2';
    EXPECT_EQ(answer(state, faults, "CS3:55"), "32\r\n>");
    EXPECT_EQ(state.integers['3'], 20);
}

TEST(RecorderModel, MeasurementInformationKeepsItsCharacterPositions) {
    RecorderState state = stateWithOneMeasurement();
    const std::string reply = *answer(state, {}, "CGI001");
    // Stops the test on a wrong length, since substr throws when its start lies beyond the end of
    // the string.
    ASSERT_EQ(reply.size(), 62u);
    EXPECT_EQ(reply.substr(12, 14), "03050902030114");
    EXPECT_EQ(reply.substr(30, 2), "42");
    EXPECT_EQ(reply.substr(34, 14), "07061002030114");
    // The data size in bytes: two intervals of two bytes each.
    EXPECT_EQ(reply.substr(52, 7), "0000004");
    EXPECT_EQ(reply.substr(59), "\r\n>");
    EXPECT_EQ(answer(state, {}, "CGI002"), "I:NONE\r\n>");
}

TEST(RecorderModel, DataBlocksAndTheirFaults) {
    RecorderState state = stateWithOneMeasurement();
    // 800 is 0x0320 and is sent as 20 03; 0x1234 follows as 34 12.
    EXPECT_EQ(answer(state, {}, "CGD001"), std::string("SIZE0000004\x20\x03\x34\x12\r\n>"));
    Faults faults;
    faults.dataHeader = "SIZE0000003";
    faults.dataTrailer = "\r\n<";
    EXPECT_EQ(answer(state, faults, "CGD001"), std::string("SIZE0000003\x20\x03\x34\x12\r\n<"));
    // A measurement number that doesn't exist is answered with size zero and no data, not with
    // silence.
    EXPECT_EQ(answer(state, {}, "CGD009"), "SIZE0000000\r\n>");
}

TEST(RecorderModel, EraseSilenceAndOverrides) {
    RecorderState state = stateWithOneMeasurement();
    Faults faults;
    faults.ignoredCommands.insert("CG3");
    // An override is sent as it stands, here far longer than a real user name.
    const std::string longBody(100, 'x');
    faults.replyBodies["CG1"] = longBody;
    EXPECT_FALSE(answer(state, faults, "CG3"));
    EXPECT_EQ(answer(state, faults, "CG1"), longBody + "\r\n>");
    EXPECT_EQ(answer(state, {}, "CGERASE"), "\r\n>");
    EXPECT_TRUE(state.measurements.empty());
    faults.silent = true;
    EXPECT_FALSE(answer(state, faults, "CGS"));
}

} // namespace
} // namespace hmoorsim

TEST(SimConfig, AMeasurementEndsAfterItsStartOrHasNoEnd) {
    struct Case {
        const char* setting;
        const char* error; // empty: accepted
    };
    // The fourth case ends a day earlier but has more seconds, minutes and a larger leading digit,
    // so comparing the digits as written would wrongly accept it. The last has only two words and
    // therefore gets the general message.
    const Case cases[] = {
        {"measurement=03050902030114 03150902030114 800,810", ""},
        {"measurement=03050902030114 00000000000000 800", ""},
        {"measurement=03050902030114 03050902030114 800",
         "measurement '03050902030114 03050902030114 800' ends before it starts (the end clock comes "
         "second)"},
        {"measurement=03050902030114 59590801030114 800",
         "measurement '03050902030114 59590801030114 800' ends before it starts (the end clock comes "
         "second)"},
        {"measurement=03050902030114 800", "bad value for 'measurement': '03050902030114 800'"},
    };
    for (const Case& c : cases) {
        hmoorsim::SimConfig config;
        std::string error;
        const bool accepted = hmoorsim::applySetting(config, c.setting, error);
        EXPECT_EQ(accepted, *c.error == '\0') << c.setting;
        EXPECT_EQ(error, c.error) << c.setting;
        // A refused measurement must not be left behind in the state.
        EXPECT_EQ(config.state.measurements.size(), accepted ? 1u : 0u) << c.setting;
    }
}
