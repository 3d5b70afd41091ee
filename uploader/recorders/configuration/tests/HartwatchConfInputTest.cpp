/*
 * Checks firstProblem(), which looks through the entries of the settings window and returns the
 * first one that cannot be accepted, with the control to focus and the id of its message. Each
 * case takes the entries of valid(), changes some of them and names the expected field, or none if
 * the entries must pass. The limits are tried from both sides, so that a bound moved by one is
 * noticed.
 */
#include "recorders/configuration/HartwatchConfInput.h"

#include <gtest/gtest.h>

namespace {

using Field = HartwatchConfField;

// Entries that pass every check; each case changes some of them.
HartwatchConfEntries valid() {
    HartwatchConfEntries entries;
    // One flag of each pair is set and the other keeps its default of false. Clearing the set one
    // therefore leaves no choice at all, which is how the two "no alarm choice" cases are made.
    entries.batteryAlarmOn = true;
    entries.memoryAlarmOff = true;
    entries.batteryAlarmLimit = QStringLiteral("20");
    entries.memoryAlarmLimit = QStringLiteral("10");
    // The hours keep their default, so the cases that set the minutes alone test 00:01 and 00:00.
    entries.shutdownMinutes = 30;
    entries.userName = QStringLiteral("Test Person");
    entries.timeZoneDisplay = QStringLiteral("(UTC+02:00) Helsinki");
    return entries;
}

// The user name has one message id for several refusals: a letter outside 8-bit text, a control
// character in either half, and more than 32 characters. 0x88 would fit into one byte and is
// refused all the same. The limit counts characters: 32 times ä passes, although that is 64 bytes
// in UTF-8. An empty name is accepted.
TEST(HartwatchConfInput, FirstProblemInCheckingOrder) {
    const struct {
        const char* name;
        // A plain function pointer is enough, because the lambdas of this table capture nothing.
        void (*change)(HartwatchConfEntries&);
        // Empty when the entries must pass; messageId is then not looked at.
        std::optional<Field> field;
        const char* messageId;
    } cases[] = {
        {"all valid", [](HartwatchConfEntries&) {}, std::nullopt, ""},
        {"no battery alarm choice", [](HartwatchConfEntries& e) { e.batteryAlarmOn = false; },
         Field::BatteryAlarm, "form_hartwatch_conf_error_msg2"},
        {"no memory alarm choice", [](HartwatchConfEntries& e) { e.memoryAlarmOff = false; },
         Field::MemoryAlarm, "form_hartwatch_conf_error_msg3"},
        {"battery limit 0", [](HartwatchConfEntries& e) { e.batteryAlarmLimit = "0"; },
         Field::BatteryAlarmLimit, "form_hartwatch_conf_error_msg4"},
        {"battery limit 100", [](HartwatchConfEntries& e) { e.batteryAlarmLimit = "100"; },
         Field::BatteryAlarmLimit, "form_hartwatch_conf_error_msg4"},
        {"battery limit not a number", [](HartwatchConfEntries& e) { e.batteryAlarmLimit = "2a"; },
         Field::BatteryAlarmLimit, "form_hartwatch_conf_error_msg4"},
        {"battery limit negative", [](HartwatchConfEntries& e) { e.batteryAlarmLimit = "-5"; },
         Field::BatteryAlarmLimit, "form_hartwatch_conf_error_msg4"},
        {"battery limit empty", [](HartwatchConfEntries& e) { e.batteryAlarmLimit = ""; },
         Field::BatteryAlarmLimit, "form_hartwatch_conf_error_msg4"},
        {"battery limit 1 and 99 memory limit",
         [](HartwatchConfEntries& e) {
             // The lowest and the highest limit accepted, one at each of the two fields. 0 and 100
             // are refused in cases of their own.
             e.batteryAlarmLimit = "1";
             e.memoryAlarmLimit = "99";
         },
         std::nullopt, ""},
        {"memory limit 0", [](HartwatchConfEntries& e) { e.memoryAlarmLimit = "0"; }, Field::MemoryAlarmLimit,
         "form_hartwatch_conf_error_msg5"},
        {"memory limit 100", [](HartwatchConfEntries& e) { e.memoryAlarmLimit = "100"; },
         Field::MemoryAlarmLimit, "form_hartwatch_conf_error_msg5"},
        {"memory limit text", [](HartwatchConfEntries& e) { e.memoryAlarmLimit = "ten"; },
         Field::MemoryAlarmLimit, "form_hartwatch_conf_error_msg5"},
        {"shutdown 04:00",
         [](HartwatchConfEntries& e) {
             // 4 * 60 + 0 = 240 minutes, the longest time accepted. Hours and minutes have to be
             // judged together, since 30 minutes are fine with 0 hours but not with 4.
             e.shutdownHours = 4;
             e.shutdownMinutes = 0;
         },
         std::nullopt, ""},
        {"shutdown 00:01", [](HartwatchConfEntries& e) { e.shutdownMinutes = 1; }, std::nullopt, ""},
        {"shutdown 04:01",
         [](HartwatchConfEntries& e) {
             // 241 minutes, the first value refused at the upper end.
             e.shutdownHours = 4;
             e.shutdownMinutes = 1;
         },
         Field::ShutdownTime, "form_hartwatch_conf_error_msg6"},
        {"shutdown 00:00", [](HartwatchConfEntries& e) { e.shutdownMinutes = 0; }, Field::ShutdownTime,
         "form_hartwatch_conf_error_msg6"},
        {"no time zone", [](HartwatchConfEntries& e) { e.timeZoneDisplay.clear(); }, Field::TimeZone,
         "form_hartwatch_conf_error_msg7"},
        {"user name of 8-bit letters",
         [](HartwatchConfEntries& e) { e.userName = QStringLiteral("Päivi Äijälä-Øster"); }, std::nullopt,
         ""},
        {"user name with a letter outside 8-bit text",
         [](HartwatchConfEntries& e) { e.userName = QStringLiteral("Łukasz"); }, Field::UserName,
         "form_hartwatch_conf_error_user_name_latin1"},
        {"user name with a tab", [](HartwatchConfEntries& e) { e.userName = QStringLiteral("A\tB"); },
         Field::UserName, "form_hartwatch_conf_error_user_name_latin1"},
        {"user name with a control character of the upper half",
         [](HartwatchConfEntries& e) { e.userName = QString(QChar(0x88)); }, Field::UserName,
         "form_hartwatch_conf_error_user_name_latin1"},
        {"user name of 32 characters", [](HartwatchConfEntries& e) { e.userName = QString(32, QChar(0xE4)); },
         std::nullopt, ""},
        {"user name of 33 characters", [](HartwatchConfEntries& e) { e.userName = QString(33, u'a'); },
         Field::UserName, "form_hartwatch_conf_error_user_name_latin1"},
        {"user name of punctuation and digits",
         [](HartwatchConfEntries& e) { e.userName = QStringLiteral("O'Neil-Smith, J. (2)"); }, std::nullopt,
         ""},
        {"empty user name", [](HartwatchConfEntries& e) { e.userName.clear(); }, std::nullopt, ""},
        {"several problems: the first in order wins",
         [](HartwatchConfEntries& e) {
             // Three entries are wrong at once. The memory limit is reported, so it must be
             // checked before the shutdown time and the time zone.
             e.memoryAlarmLimit = "0";
             e.shutdownMinutes = 0;
             e.timeZoneDisplay.clear();
         },
         Field::MemoryAlarmLimit, "form_hartwatch_conf_error_msg5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so a change does not reach the next one.
        HartwatchConfEntries entries = valid();
        c.change(entries);
        const auto problem = firstProblem(entries);
        // This has to be an ASSERT: the lines below read c.field, which holds a value only if both
        // sides agree. When it fails, the remaining cases are not run.
        ASSERT_EQ(problem.has_value(), c.field.has_value());
        if (problem) {
            EXPECT_EQ(problem->field, *c.field);
            EXPECT_EQ(problem->messageId, QLatin1String(c.messageId));
        }
    }
}

} // namespace
