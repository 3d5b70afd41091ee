/*
 * Renders a measurement record as text and writes it to disk: an SDF file with the RR series and,
 * when there are samples, a CSV packed into a zip archive. The data runs from formatTime through
 * sdfText and csvText into writeFile and writeZip. claimExportBase has to come first because it
 * picks the name; exportMeasurementAs only adds suffixes to the base it is given. The names taken
 * so far sit in one set shared by the whole process behind a mutex, so exports on several threads
 * get different bases.
 */
#include "Plugin/ExportFiles.h"

#include "Plugin/DataFolder.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <minizip/zip.h>
#include <mutex>
#ifdef _WIN32
#include <minizip/iowin32.h>
#endif
#include <set>

namespace plugin {
namespace {

// 3000-12-31 23:59:59 UTC.
constexpr std::int64_t kLastFormattableSecond = 32535215999;

// The path with an ASCII suffix added to its last name.
std::filesystem::path withSuffix(std::filesystem::path path, const std::string& suffix) {
    // += joins without a separator, so "a/b" and ".sdf" give "a/b.sdf", where the / operator would
    // start a new path component.
    path += pathFromText(suffix);
    return path;
}

// Base paths whose files this library has written in this run.
class WrittenNames {
public:
    // The base itself, or the base with the first free "_n", now taken.
    std::filesystem::path claim(const std::filesystem::path& base) {
        // Held over both the search and the insert; otherwise two threads could find the same name
        // free and both take it.
        const std::lock_guard lock(mutex_);
        std::filesystem::path candidate = base;
        // The second claim of a base gets "_2"; the third finds "_2" taken and gets "_3".
        for (int n = 2; taken_.count(candidate) > 0; ++n)
            candidate = withSuffix(base, std::string(1, '_').append(std::to_string(n)));
        taken_.insert(candidate);
        return candidate;
    }

private:
    std::mutex mutex_;
    std::set<std::filesystem::path> taken_;
};

WrittenNames& writtenNames() {
    // Built on the first call, once even when threads race for it, and kept for the rest of the
    // run.
    static WrittenNames names;
    return names;
}

void appendNumber(std::string& text, long long value) {
    // The longest long long takes 20 characters with its sign, so the conversion fits.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

// Serves both sample widths. The time column starts at 0 in each call and grows by `step`: with a
// step of 20, a second sample of 1, -2, 64 becomes "20;1;-2;64".
template <class Sample>
void appendRows(std::string& text, const std::vector<Sample>& samples, long long step) {
    long long time = 0;
    for (const Sample& s : samples) {
        appendNumber(text, time);
        for (const long long axis : {s.x, s.y, s.z}) {
            text += ';';
            appendNumber(text, axis);
        }
        text += "\r\n";
        time += step;
    }
}

// Turns the interval in seconds into hertz with two decimals: 0.02 gives "50.00". to_chars ignores
// the locale, so the decimal separator stays a point. A number too long for the buffer gives an
// empty text.
std::string frequencyText(double interval) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, 1.0 / interval, std::chars_format::fixed, 2);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

bool writeFile(const std::filesystem::path& path, const std::string& content) {
    // Binary mode keeps Windows from turning the CR LF in the text into CR CR LF. Truncation
    // replaces a file left under this name by an earlier run, which WrittenNames does not know
    // about.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing before the check flushes the last buffered bytes, so a disk that fills up at the end
    // still counts as a failure.
    file.close();
    return !file.fail();
}

// A new archive; on Windows opened by its UTF-16 name.
zipFile createZip(const std::filesystem::path& archive) {
#ifdef _WIN32
    zlib_filefunc64_def wideFiles;
    fill_win32_filefunc64W(&wideFiles);
    return zipOpen2_64(archive.c_str(), APPEND_STATUS_CREATE, nullptr, &wideFiles);
#else
    return zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
#endif
}

// One archive with one deflated entry (level 6) of that content.
bool writeZip(const std::filesystem::path& archive, const std::string& entryName,
              const std::string& content) {
    zipFile zip = createZip(archive);
    if (!zip)
        return false;
    zip_fileinfo info{};
    // The entry is dated with the local time of the export, not with the start of the measurement;
    // if the conversion fails, the date fields stay zero.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) {
        info.tmz_date = {static_cast<uInt>(local.tm_sec),  static_cast<uInt>(local.tm_min),
                         static_cast<uInt>(local.tm_hour), static_cast<uInt>(local.tm_mday),
                         static_cast<uInt>(local.tm_mon),  static_cast<uInt>(local.tm_year + 1900)};
    }
    // minizip has to know before the entry is opened whether its size needs the Zip64 format, as
    // 32-bit size fields cannot hold it.
    const int zip64 = content.size() >= 0xFFFFFFFFu ? 1 : 0;
    bool written = zipOpenNewFileInZip64(zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         Z_DEFLATED, 6, zip64) == ZIP_OK;
    for (std::size_t done = 0; written && done < content.size();) {
        // The write call takes an unsigned length, so the content goes in pieces of at most 1 MiB:
        // 2.5 MiB takes three calls.
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(content.size() - done, 1u << 20));
        written = zipWriteInFileInZip(zip, content.data() + done, chunk) == ZIP_OK;
        done += chunk;
    }
    // The close call stands before `&& written` so that it runs even after a failed write; the
    // same order below makes sure the archive handle is released.
    written = zipCloseFileInZip(zip) == ZIP_OK && written;
    return zipClose(zip, nullptr) == ZIP_OK && written;
}

} // namespace

std::optional<std::string> formatTime(std::int64_t startTime, const char* pattern) {
    // Drops the milliseconds: 86400999 becomes second 86400, which kStampPattern renders as
    // "02_01_1970_00_00_00".
    const std::int64_t seconds = startTime / 1000;
    if (seconds < 0 || seconds > kLastFormattableSecond)
        return std::nullopt;
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (!gmtime_r(&time, &utc))
        return std::nullopt;
    char text[64];
    // Both patterns in the header need 19 characters. An output that does not fit gives length 0
    // and so an empty text, not nullopt.
    const std::size_t length = std::strftime(text, sizeof text, pattern, &utc);
    return std::string(text, length);
}

std::string sdfText(const RrDataRecord& record, const std::string& startText) {
    std::string text = "[HEADER]\r\nNOTES=\r\nSTARTTIME=" + startText + "\r\n[POINTS]\r\n[CUSTOM1]\r\n";
    // Six bytes cover four digits and CR LF; longer values only make the string grow again.
    text.reserve(text.size() + record.rr->size() * 6);
    for (const std::uint16_t value : *record.rr) {
        appendNumber(text, value);
        text += "\r\n";
    }
    return text;
}

// The header lines come first, then one row per sample. An accSampling of 0.02 gives "50.00Hz" and
// a step of 20 ms; llround keeps a product just below 20000 from being cut to 19.
std::string csvText(const RrDataRecord& record, const std::string& startText) {
    std::string text = "STARTTIME;" + startText + "\r\nGSCALE;" + std::to_string(record.accGScale) +
                       "G\r\nSAMPLING;" + frequencyText(record.accSampling) + "Hz\r\nSAMPLESIZE;" +
                       (record.accDataIs16bit ? "14bit" : "8bit") + "\r\nCumulative time (ms);X;Y;Z\r\n";
    // Whole milliseconds per sample, from integer microseconds so no rounding creeps in.
    const long long step = std::llround(record.accSampling * 1e6) / 1000;
    text.reserve(text.size() + (record.acc8->size() + record.acc16->size()) * 20);
    // An empty vector adds no rows. As each call counts from 0, a continuous time column relies on
    // only one of the two being filled.
    appendRows(text, *record.acc8, step);
    appendRows(text, *record.acc16, step);
    return text;
}

std::optional<std::filesystem::path> claimExportBase(const RrDataRecord& record,
                                                     const std::filesystem::path& folder) {
    const auto stamp = formatTime(record.startTime, kStampPattern);
    if (!stamp)
        return std::nullopt;
    // The name stays taken even if writing the files fails later. The set compares whole paths, so
    // equal stamps in different folders do not clash.
    return writtenNames().claim(folder / *stamp);
}

bool exportMeasurement(const RrDataRecord& record, const std::filesystem::path& folder) {
    const auto base = claimExportBase(record, folder);
    return base && exportMeasurementAs(record, *base);
}

bool exportMeasurementAs(const RrDataRecord& record, const std::filesystem::path& base) {
    const auto startText = formatTime(record.startTime, kStartTextPattern);
    if (!startText)
        return false;
    // Written first, so the SDF file stays in place when a later CSV or archive step fails.
    if (!writeFile(withSuffix(base, ".sdf"), sdfText(record, *startText)))
        return false;
    if (!record.hasAccData())
        return true;
    const std::string csv = csvText(record, *startText);
    const std::filesystem::path csvPath = withSuffix(base, ".csv");
    if (!writeFile(csvPath, csv))
        return false;
    const std::filesystem::path archive = withSuffix(base, ".csv.zip");
    // With an error code, remove reports a problem here instead of throwing, so a file that cannot
    // be deleted does not change the result.
    std::error_code error;
    if (!writeZip(archive, textFromPath(csvPath.filename()), csv)) {
        std::filesystem::remove(archive, error);
        return false;
    }
    std::filesystem::remove(csvPath, error);
    return true;
}

} // namespace plugin
