#pragma once

#include "platform/core/DateTime.h"
#include "records/IbiDataElement.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// Readers of SDF files and their acceleration companions. Both read 8-bit text whose lines end in
// CR LF, LF or a lone CR, stop at a line of more than 999 characters and ask terminated() before
// each line.
class SdfReader {
public:
    using TerminateCheck = std::function<bool()>;

    // What parseSdfFile gives.
    static constexpr int fileRead = 0;
    static constexpr int cannotOpen = 1;
    static constexpr int lineTooLong = 2; // reading stopped there; what came before was kept

    // Reads one SDF file. startTime keeps its preset unless a valid STARTTIME line is read; RR
    // values are appended to rr (at most the per-measurement bound, then reading stops); notes
    // are set from the NOTES line. cannotOpen when the file cannot be opened, lineTooLong when a
    // line of more than 999 characters cut the reading short, else fileRead.
    static int parseSdfFile(const QString& path, TDateTime& startTime, std::vector<std::uint16_t>& rr,
                            QString& notes, const TerminateCheck& terminated = {});

    // dd.mm.yyyy hh:nn.ss by position; nothing when it does not read.
    static std::optional<TDateTime> parseStartTime(QStringView text);
    // The integer before the first TAB (or of the whole line); nothing when it does not read.
    static std::optional<std::int32_t> parseRrLine(std::string_view line);
    static std::int64_t sumRr(const std::vector<std::uint16_t>& rr);
    // n default measurement records.
    static void makeElements(std::vector<IbiDataElement>& elements, std::size_t n);

    // Reads one acceleration file. Outputs that no line sets keep their presets. True only when a
    // usable GSCALE line, a usable SAMPLING line, a SAMPLESIZE line and at least one sample row
    // were read and no line was longer than 999 characters; false also when the file cannot be
    // opened. stoppedAtLongLine, when given, tells whether a too long line cut the reading short.
    static bool parseAccelerationCsv(const QString& path, bool& is16Bit, std::vector<AccData8bit>& acc8,
                                     std::vector<AccData16bit>& acc16, double& samplePeriod,
                                     std::int32_t& gScale, const TerminateCheck& terminated = {},
                                     bool* stoppedAtLongLine = nullptr);

    static std::int16_t clamp16(std::int32_t value);
    static std::int8_t clamp8(std::int32_t value);
};
