/*
 * Formats log entries and appends them to a size-bounded file, and carries the driver's trace into
 * the same log. Each entry passes through writeLogEntry, which holds one mutex from the size check
 * to the append. The trace has to be switched on with setDriverLogLevel before appendDriverLog can
 * find lines to fetch.
 */
#include "Plugin/PluginLog.h"

#include "HW2Driver/HW2Driver.h"
#include "Plugin/DataFolder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace plugin {
namespace {

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string withCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

std::string formatLogTime(std::time_t when) {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    if (!localtime_r(&when, &local))
        return "";
    // tm_year counts from 1900, so 113 prints as 2013; snprintf cuts the text at the buffer's
    // size.
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", days[local.tm_wday % 7],
                  months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return text;
}

std::string logEntryText(const std::string& time, const std::string& message,
                         const std::optional<std::string>& extra) {
    std::string entry = time + " --- " + message;
    // An extra text that is present but empty still adds its line break, so the entry then ends
    // with a blank line.
    if (extra)
        entry += "\n" + *extra;
    entry += "\n";
    return withCrLf(entry);
}

void writeLogEntry(const std::string& message, const std::optional<std::string>& extra) {
    // Taken before the size is read: otherwise two threads could both find the log full, and the
    // second move would replace the file just set aside.
    const std::lock_guard lock(logMutex());
    const std::filesystem::path folder = getDataFolder(kLogSubfolder);
    if (folder.empty())
        return;
    const std::filesystem::path path = folder / kLogFileName;
    const std::string entry = logEntryText(formatLogTime(std::time(nullptr)), message, extra);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A missing file sets the error and skips the move; the append below then creates it. An empty
    // log is not moved either, so an entry larger than the limit is still written.
    if (!error && size > 0 && size + entry.size() > kMaxLogBytes) {
        std::filesystem::rename(path, folder / kPreviousLogFileName, error);
        if (error)
            return; // a log that cannot be moved aside does not grow
    }
    std::ofstream file(path, std::ios::binary | std::ios::app);
    file.write(entry.data(), static_cast<std::streamsize>(entry.size()));
}

std::string driverLogText(const char* buffer, std::size_t size) {
    std::string text;
    // Stops one byte short so that buffer[i + 1] stays inside the buffer. The bytes a, NUL, b,
    // NUL, NUL give "a", a line break and "b": the single NUL separates lines, the pair ends the
    // text.
    for (std::size_t i = 0; i + 1 < size; ++i) {
        if (buffer[i] != '\0') {
            text += buffer[i];
        } else if (buffer[i + 1] == '\0') {
            break;
        } else {
            text += '\n';
        }
    }
    return text;
}

void setDriverLogLevel() {
    HW2_setLogLevel(kDriverTraceLevel, kDriverLogBytes);
}

void appendDriverLog() {
    std::vector<char> buffer(kDriverLogBytes, '\0');
    // The driver is told no size here, so the buffer must be as large as the trace size set in
    // setDriverLogLevel.
    HW2_getDriverLogs(buffer.data());
    writeLogEntry("driver log", driverLogText(buffer.data(), buffer.size()));
}

} // namespace plugin
