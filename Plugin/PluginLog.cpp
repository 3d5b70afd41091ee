#include "Plugin/PluginLog.h"

#include "HW2Driver/HW2Driver.h"
#include "Plugin/DataFolder.h"

#include <cstdio>
#include <filesystem>
#include <memory>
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
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", days[local.tm_wday % 7],
                  months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return text;
}

std::string logEntryText(const std::string& time, const std::string& message,
                         const std::optional<std::string>& extra) {
    std::string entry = time + " --- " + message;
    if (extra)
        entry += "\n" + *extra;
    entry += "\n";
    return withCrLf(entry);
}

void writeLogEntry(const std::string& message, const std::optional<std::string>& extra) {
    const std::lock_guard lock(logMutex());
    const std::string folder = getDataFolder(kLogSubfolder);
    if (folder.empty())
        return;
    const std::string path = folder + kFolderSeparator + kLogFileName;
    const std::string entry = logEntryText(formatLogTime(std::time(nullptr)), message, extra);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > 0 && size + entry.size() > kMaxLogBytes) {
        std::filesystem::rename(path, folder + kFolderSeparator + kPreviousLogFileName, error);
        if (error)
            return; // a log that cannot be moved aside does not grow
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "ab"), &std::fclose);
    if (!file)
        return;
    std::fwrite(entry.data(), 1, entry.size(), file.get());
}

std::string driverLogText(const char* buffer, std::size_t size) {
    std::string text;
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
    HW2_getDriverLogs(buffer.data());
    writeLogEntry("driver log", driverLogText(buffer.data(), buffer.size()));
}

} // namespace plugin
