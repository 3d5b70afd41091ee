#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>

// The plug-in's own log, hw2_log.txt in the data folder "hw2_log": one entry per event, written
// only by appending, each line ended by CR LF. Writing never fails towards the caller: without a
// usable folder or file the entry is dropped.
namespace plugin {

inline constexpr const char* kLogSubfolder = "hw2_log";
inline constexpr const char* kLogFileName = "hw2_log.txt";
// The log is bounded: an entry that would take it past kMaxLogBytes first moves it to
// kPreviousLogFileName (replacing the one before), so the two files hold at most twice that and
// one entry, however often a page asks for a driver log.
inline constexpr const char* kPreviousLogFileName = "hw2_log.txt.1";
inline constexpr std::size_t kMaxLogBytes = 4 * 1024 * 1024;
// The driver's trace buffer, and the buffer its lines are fetched into.
inline constexpr int kDriverLogBytes = 262144;
inline constexpr int kDriverTraceLevel = 4;

// Local time as "Tue Mar 05 09:07:03 2013": English names, the day with a leading zero.
std::string formatLogTime(std::time_t when);

// time " --- " message, then a line break and the extra text when there is one, then a line
// break; every line break as CR LF.
std::string logEntryText(const std::string& time, const std::string& message,
                         const std::optional<std::string>& extra);

// Appends one entry stamped now, after moving a full log aside. Entries from several threads do
// not interleave.
void writeLogEntry(const std::string& message, const std::optional<std::string>& extra = std::nullopt);

// The driver's NUL-terminated lines as one text of lines without a final line break: reads up to
// the first pair of NUL bytes.
std::string driverLogText(const char* buffer, std::size_t size);

// Switches the driver's trace on at its trace level with a buffer of kDriverLogBytes.
void setDriverLogLevel();
// Moves the driver's trace lines gathered so far into a "driver log" entry.
void appendDriverLog();

} // namespace plugin
