/*
 * Turns the text of an SDF file and of its acceleration companion into numbers, with one loop
 * shape for both. Each loop takes a line from TextLineReader, sorts it by section or by its count
 * of fields, and hands the text to small readers that return nothing when it does not read. The
 * first fault ends the loop before another line is taken, so the reader's line number still
 * belongs to the refused line when problem is filled in. Values go straight into the caller's
 * outputs, so those read before a fault stay there.
 */
#include "files/SdfReader.h"

#include "files/Cp1252.h"
#include "files/MeasurementLimits.h"
#include "files/MeasurementTimeText.h"
#include "files/NumberReading.h"
#include "files/TextLineReader.h"
#include "shell/common/TCommon.h"

#include <algorithm>
#include <array>

namespace {

// While the section is None, lines match neither branch of parseSdfFile and are passed over
// without a fault.
enum class Section { None, Header, Rr };

// The check may be empty, as it is by default, and calling an empty std::function throws; hence
// the test before the call.
bool shouldStop(const SdfReader::TerminateCheck& terminated) {
    return terminated && terminated();
}

// Cuts at every ";": one at the very start or end gives no piece, two in a row an empty one.
// Returns the number of pieces; only the first pieces.size() are kept.
template <std::size_t N>
std::size_t splitAtSemicolons(std::string_view line, std::array<std::string_view, N>& pieces) {
    std::size_t count = 0;
    std::size_t start = 0;
    auto add = [&](std::string_view piece) {
        // Pieces past the array are counted but not stored, so a line of five fields gives 5 with
        // N = 4 and the caller can refuse it.
        if (count < N)
            pieces[count] = piece;
        ++count;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ';')
            continue;
        if (i > 0)
            add(line.substr(start, i - start));
        start = i + 1;
    }
    if (start < line.size())
        add(line.substr(start));
    return count;
}

// The number before the unit ("4G" is 4, "16G" is 16, "2.0G" is 2); a g scale that is not a whole
// number ("2.5G") does not read.
std::optional<std::int32_t> readGScale(std::string_view value) {
    const std::size_t number =
        std::size_t(std::find_if(value.begin(), value.end(),
                                 [](char c) { return (c < '0' || c > '9') && c != '.' && c != ','; }) -
                    value.begin());
    return numberreading::readWholeNumber(value.substr(0, number));
}

// The notes as text. NUL bytes, which only a damaged file holds, are left out: a text with them
// ends early wherever it meets C strings.
QString withoutNul(std::string_view value) {
    std::string kept(value);
    kept.erase(std::remove(kept.begin(), kept.end(), '\0'), kept.end());
    return cp1252::decode(kept);
}

// "25.00Hz", "25,00Hz" or "25Hz": 1 / rate, the rate above 0; otherwise a count of microseconds
// above 0 followed by two characters ("40000us"): a sample period of 0 does not read.
std::optional<double> readSamplePeriod(std::string_view value) {
    // Looked for before the suffix is cut, since the unit is normally in those last two
    // characters. Both forms give seconds: "25Hz" is 1 / 25 = 0.04, and "40000us" is 40000
    // millionths, also 0.04.
    const bool hertz = value.find("Hz") != std::string_view::npos;
    if (value.size() < 2)
        return std::nullopt;
    value.remove_suffix(2);
    if (hertz) {
        const auto rate = numberreading::readDecimal(value);
        if (!rate || *rate <= 0.0)
            return std::nullopt;
        return 1.0 / *rate;
    }
    const auto microseconds = numberreading::readInt32(value);
    if (!microseconds || *microseconds <= 0)
        return std::nullopt;
    return *microseconds * 0.001 * 0.001;
}

// Whether the samples have 16-bit axes: "8bit" no, "14bit" (what the recorders write) and "16bit"
// yes, in either case; blanks around the value do not count, anything else does not read.
std::optional<bool> readSampleSize(std::string_view value) {
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    std::string size(value.substr(first, value.find_last_not_of(" \t") - first + 1));
    for (char& c : size)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (size == "8bit")
        return false;
    if (size == "14bit" || size == "16bit")
        return true;
    return std::nullopt;
}

// A field that is no integer gives nothing, which parseAccelerationCsv uses both to refuse a row
// and to recognise column titles.
std::optional<std::int32_t> readAxis(std::string_view text) {
    return numberreading::isInteger(text) ? numberreading::readInt32(text) : std::nullopt;
}

} // namespace

// A stop asked for by terminated() sets no fault, so it returns fileRead with the values read up
// to then. When the file does not open, problem is left as the caller passed it.
int SdfReader::parseSdfFile(const QString& path, TDateTime& startTime, std::vector<std::uint16_t>& rr,
                            QString& notes, const TerminateCheck& terminated, LineProblem* problem) {
    TextLineReader reader(path);
    if (!reader.isOpen())
        return cannotOpen;
    LineFault fault = LineFault::None;
    Section section = Section::None;
    std::string_view line;
    while (fault == LineFault::None && !shouldStop(terminated) && reader.next(line)) {
        if (line.empty())
            continue;
        if (line.front() == '[' && line.back() == ']') {
            // Another bracketed name leaves the section unchanged: after "[POINTS]", which
            // SDFExporter writes behind the header, the header rules hold until "[CUSTOM1]".
            if (line == "[HEADER]")
                section = Section::Header;
            else if (line == "[CUSTOM1]")
                section = Section::Rr;
            continue;
        }
        if (section == Section::Header) {
            // Only the first "=" separates, so "NOTES=a=b" keeps "a=b" as its value.
            const std::size_t equals = line.find('=');
            if (equals == std::string_view::npos) {
                fault = LineFault::Unreadable;
                continue;
            }
            const std::string_view key = line.substr(0, equals);
            const std::string_view value = line.substr(equals + 1);
            if (key == "STARTTIME") {
                if (const auto start = parseStartTime(cp1252::decode(value)))
                    startTime = *start;
            } else if (key == "NOTES") {
                notes = withoutNul(value);
            }
        } else if (section == Section::Rr) {
            const auto value = parseRrLine(line);
            if (!value)
                fault = LineFault::Unreadable;
            else if (*value < 0)
                fault = LineFault::Negative;
            else if (rr.size() >= measurementlimits::maxRrEntries)
                fault = LineFault::TooManyValues;
            else
                TCommon::appendRrGap(*value, rr);
        }
    }
    // next() ends the loop both at the end of the file and at an overlong line; this tells the two
    // apart, and must come before problem and the result are derived from fault.
    if (reader.stoppedAtLongLine())
        fault = LineFault::TooLong;
    if (problem)
        *problem = {fault, fault == LineFault::None ? 0 : reader.lineNumber()};
    if (fault == LineFault::None)
        return fileRead;
    return fault == LineFault::TooLong ? lineTooLong : lineRefused;
}

std::optional<TDateTime> SdfReader::parseStartTime(QStringView text) {
    return measurementtime::parseStartTime(text);
}

// Without a TAB, find gives npos and substr takes the whole line; "812\t5" reads as 812.
std::optional<std::int32_t> SdfReader::parseRrLine(std::string_view line) {
    return numberreading::readInt32(line.substr(0, line.find('\t')));
}

std::int64_t SdfReader::sumRr(const std::vector<std::uint16_t>& rr) {
    return rrSum(rr);
}

void SdfReader::makeElements(std::vector<IbiDataElement>& elements, std::size_t n) {
    // Clearing first makes all n elements new; resize alone would keep the contents of those
    // already there.
    elements.clear();
    elements.resize(n);
}

bool SdfReader::parseAccelerationCsv(const QString& path, bool& is16Bit, std::vector<AccData8bit>& acc8,
                                     std::vector<AccData16bit>& acc16, double& samplePeriod,
                                     std::int32_t& gScale, const TerminateCheck& terminated,
                                     LineProblem* problem) {
    TextLineReader reader(path);
    if (problem)
        *problem = {};
    if (!reader.isOpen()) {
        if (problem)
            *problem = {LineFault::CannotOpen, 0};
        return false;
    }
    LineFault fault = LineFault::None;
    bool haveGScale = false;
    bool haveSampling = false;
    bool haveSampleSize = false;
    bool haveRow = false;
    // A value of the series may be set before its first sample or set again to the same value.
    auto settle = [&](auto& target, auto value, bool& have) {
        // Before the first row a later line simply replaces the value. After it, a repeated
        // "GSCALE;4G" passes while "GSCALE;8G" is a second series; a setting not seen until then
        // is still accepted.
        if (haveRow && have && target != value) {
            fault = LineFault::SecondSeries;
            return;
        }
        target = value;
        have = true;
    };
    std::array<std::string_view, 4> pieces;
    std::string_view line;
    while (fault == LineFault::None && !shouldStop(terminated) && reader.next(line)) {
        const std::size_t count = splitAtSemicolons(line, pieces);
        if (count == 0)
            continue;
        if (count == 2) {
            const std::string_view key = pieces[0];
            const std::string_view value = pieces[1];
            if (key == "GSCALE") {
                if (const auto scale = readGScale(value))
                    settle(gScale, *scale, haveGScale);
                else
                    fault = LineFault::Unreadable;
            } else if (key == "SAMPLING") {
                if (const auto period = readSamplePeriod(value))
                    settle(samplePeriod, *period, haveSampling);
                else
                    fault = LineFault::Unreadable;
            } else if (key == "SAMPLESIZE") {
                // The rows read so far have the preset width when no size came before them.
                bool sizeSet = haveSampleSize || haveRow;
                // is16Bit picks the vector each row goes to, so a change after the first row would
                // split one series between acc8 and acc16. With a preset of false and a row
                // already read, "SAMPLESIZE;16bit" is therefore refused.
                if (const auto sixteenBits = readSampleSize(value))
                    settle(is16Bit, *sixteenBits, sizeSet);
                else
                    fault = LineFault::Unreadable;
                haveSampleSize = true;
            }
            // Two fields under another key are passed over without a fault.
            continue;
        }
        // Past this check all four pieces come from this line; with fewer fields, the later
        // entries could still be views of an earlier one.
        if (count != 4) {
            fault = LineFault::Unreadable;
            continue;
        }
        const auto x = readAxis(pieces[1]);
        const auto y = readAxis(pieces[2]);
        const auto z = readAxis(pieces[3]);
        if (!x || !y || !z) {
            // "T;X;Y;Z" before the first row is skipped, but "T;X;Y;12" is refused because one
            // axis reads. In a sample row the first field is not checked at all.
            const bool titles = !haveRow && !readAxis(pieces[0]) && !x && !y && !z;
            if (!titles)
                fault = LineFault::Unreadable;
            continue;
        }
        if (is16Bit)
            acc16.push_back({clamp16(*x), clamp16(*y), clamp16(*z)});
        else
            acc8.push_back({clamp8(*x), clamp8(*y), clamp8(*z)});
        haveRow = true;
    }
    if (reader.stoppedAtLongLine())
        fault = LineFault::TooLong;
    // Applies only when no earlier fault was found, so the first reason is the one reported.
    if (fault == LineFault::None && haveRow && !(haveGScale && haveSampling && haveSampleSize))
        fault = LineFault::SettingMissing;
    if (problem && fault != LineFault::None)
        *problem = {fault, reader.lineNumber()};
    // A file without a sample row can give false while problem still says None. After a stop by
    // terminated(), true means only that the settings and at least one row had been read.
    return haveGScale && haveSampling && haveSampleSize && haveRow && fault == LineFault::None;
}

// Clamps before narrowing: 40000 becomes 32767, where a bare cast would wrap to -25536.
std::int16_t SdfReader::clamp16(std::int32_t value) {
    return std::int16_t(std::clamp<std::int32_t>(value, -32768, 32767));
}

// Likewise 200 becomes 127 instead of wrapping to -56, so an out-of-range sample keeps its sign.
std::int8_t SdfReader::clamp8(std::int32_t value) {
    return std::int8_t(std::clamp<std::int32_t>(value, -128, 127));
}
