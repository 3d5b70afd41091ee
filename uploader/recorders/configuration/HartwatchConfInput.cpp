/*
 * Checks the values entered for a recorder's settings one after another and stops at the first
 * that fails, answering with its field and a message identifier. The limit and user name rules are
 * separate functions, and none of the functions keeps state, so a single entry can be tested by
 * the same rule as the whole set.
 */
#include "recorders/configuration/HartwatchConfInput.h"

#include "recorders/HartwatchRecords.h"
#include "recorders/RecorderText.h"

namespace {

constexpr int longestShutdownMinutes = 4 * 60;

} // namespace

std::optional<int> alarmLimit(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Only the characters 0 to 9 pass, so "+5", which toInt would accept, is refused along with
    // "5.0" and "1 2".
    for (QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // A number too large for int converts to 0 and fails the range test; "007" passes as 7.
    const int value = trimmed.toInt();
    if (value < 1 || value > 99)
        return std::nullopt;
    return value;
}

bool isStorableUserName(const QString& userName) {
    return userName.size() <= HartwatchSettings::userNameChars && isRecorderText(userName);
}

std::optional<HartwatchConfProblem> firstProblem(const HartwatchConfEntries& entries) {
    using Field = HartwatchConfField;
    if (!entries.batteryAlarmOn && !entries.batteryAlarmOff)
        return HartwatchConfProblem{Field::BatteryAlarm, QStringLiteral("form_hartwatch_conf_error_msg2")};
    if (!entries.memoryAlarmOn && !entries.memoryAlarmOff)
        return HartwatchConfProblem{Field::MemoryAlarm, QStringLiteral("form_hartwatch_conf_error_msg3")};
    if (!alarmLimit(entries.batteryAlarmLimit))
        return HartwatchConfProblem{Field::BatteryAlarmLimit,
                                    QStringLiteral("form_hartwatch_conf_error_msg4")};
    if (!alarmLimit(entries.memoryAlarmLimit))
        return HartwatchConfProblem{Field::MemoryAlarmLimit,
                                    QStringLiteral("form_hartwatch_conf_error_msg5")};
    // 4 hours and 0 minutes give 240 and pass; 4 hours and 1 minute give 241 and fail.
    const int shutdown = entries.shutdownHours * 60 + entries.shutdownMinutes;
    if (shutdown < 1 || shutdown > longestShutdownMinutes)
        return HartwatchConfProblem{Field::ShutdownTime, QStringLiteral("form_hartwatch_conf_error_msg6")};
    if (entries.timeZoneDisplay.isEmpty())
        return HartwatchConfProblem{Field::TimeZone, QStringLiteral("form_hartwatch_conf_error_msg7")};
    if (!isStorableUserName(entries.userName))
        return HartwatchConfProblem{Field::UserName,
                                    QStringLiteral("form_hartwatch_conf_error_user_name_latin1")};
    return std::nullopt;
}
