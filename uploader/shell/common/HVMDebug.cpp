/*
 * Appends time-stamped lines to a text log and brackets a method's run with an entry and an exit
 * line. A trace object writes the first line when it is constructed and the second when its scope
 * ends, also on an early return or an exception. Both go through the log's own write, which does
 * nothing while the log is disabled.
 */
#include "shell/common/HVMDebug.h"

#include "platform/core/ProgramFolders.h"

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <ctime>

namespace {

#ifdef ZEREDIRA_TRACE_LOG_ENABLED
constexpr bool enabledByBuild = true;
#else
constexpr bool enabledByBuild = false;
#endif

// The C library's 24-character time text ("Wed Jun 30 21:49:08 1993") in English whatever the
// locale, without its newline.
QByteArray standardTimeText() {
    static const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // The width of 3 in %3d also supplies the blank after the month: day 3 gives "Jun  3", day 30
    // "Jun 30".
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", weekdays[local.tm_wday],
                  months[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  1900 + local.tm_year);
    return QByteArray(text);
}

} // namespace

HVMDebug::HVMDebug() : HVMDebug(defaultLogPath()) {}

HVMDebug::HVMDebug(const QString& logPath) : enabled_(enabledByBuild), logPath_(logPath) {}

QString HVMDebug::defaultLogPath() {
    return programfolders::stateRoot() + "/HVMDebug.log";
}

void HVMDebug::write(const QString& text) const {
    if (!enabled_)
        return;
    // Opened anew for each line and closed on return, so no handle stays open between lines.
    QFile file(logPath_);
    // A log that cannot be written is passed over silently.
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    file.write(standardTimeText() + " --- " + text.toUtf8() + '\n');
}

// Keeps a reference to the log and the bare text pointers, so all three must outlive the trace.
HVMTrace::HVMTrace(const HVMDebug& log, const char* className, const char* method)
    : log_(log), className_(className), method_(method) {
    write("Entering ");
}

HVMTrace::~HVMTrace() {
    write("Leaving ");
}

void HVMTrace::write(const char* verb) const {
    // Tested before the line is built, so a disabled trace costs no string work.
    if (!log_.isEnabled())
        return;
    QString line = QLatin1String(verb);
    line += QLatin1String(className_);
    line += QLatin1String("::");
    line += QLatin1String(method_);
    log_.write(line);
}
