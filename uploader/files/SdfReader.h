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
// CR LF, LF or a lone CR, skip a UTF-8 byte order mark at the start of the file, stop at a line of
// more than 999 characters and ask terminated() before each line.
class SdfReader {
public:
    using TerminateCheck = std::function<bool()>;

    // What parseSdfFile gives.
    static constexpr int fileRead = 0;
    static constexpr int cannotOpen = 1;
    // Reading stopped at a line (what came before was kept): one too long, or one refused.
    static constexpr int lineTooLong = 2;
    static constexpr int lineRefused = 3;

    // Why a reader stopped at a line of the file, and its number (from 1).
    enum class LineFault {
        None,
        TooLong,       // more than 999 characters
        Unreadable,    // data that does not read: an RR value or a sample that is no number
        SecondSeries,  // a sample size, g scale or rate other than the one of the samples read
        TooManyValues, // more RR values than one measurement holds
        Negative,      // an RR value below 0
        // The acceleration file has samples but ended without a GSCALE, SAMPLING or SAMPLESIZE
        // line: the line is its last.
        SettingMissing,
        CannotOpen, // the acceleration file could not be opened (line 0)
    };
    struct LineProblem {
        LineFault fault = LineFault::None;
        std::size_t line = 0;
    };

    // Reads one SDF file: the platform's regular files only, a FIFO or a device fails to open at
    // once. startTime keeps its preset unless a valid STARTTIME line is read; RR values are
    // appended to rr; notes are set from the NOTES line. cannotOpen when the file cannot be
    // opened; lineTooLong when a line of more than 999 characters cut the reading short;
    // lineRefused at the first line of the RR section that does not read as a number or is
    // negative, a line of the header section without "=", or the RR value past the
    // per-measurement bound; else
    // fileRead. problem, when given, says at which line and why reading stopped.
    static int parseSdfFile(const QString& path, TDateTime& startTime, std::vector<std::uint16_t>& rr,
                            QString& notes, const TerminateCheck& terminated = {},
                            LineProblem* problem = nullptr);

    // dd.mm.yyyy hh:nn.ss by position; nothing when it does not read.
    static std::optional<TDateTime> parseStartTime(QStringView text);
    // The integer before the first TAB (or of the whole line); nothing when it does not read.
    static std::optional<std::int32_t> parseRrLine(std::string_view line);
    static std::int64_t sumRr(const std::vector<std::uint16_t>& rr);
    // n default measurement records.
    static void makeElements(std::vector<IbiDataElement>& elements, std::size_t n);

    // Reads one acceleration file. Outputs that no line sets keep their presets. True only when a
    // usable GSCALE line, a usable SAMPLING line, a SAMPLESIZE line and at least one sample row
    // were read and reading did not stop at a line; false also when the file cannot be opened
    // (CannotOpen) and when sample rows came without all three settings (SettingMissing).
    // Reading stops at a line of more than 999 characters; at a GSCALE or SAMPLING line whose
    // value does not read or cannot be used (a g scale that is not a whole number, a sample
    // period of 0); at a SAMPLESIZE other than 8bit, 14bit or 16bit (blanks around it
    // left out); at a GSCALE, SAMPLING or SAMPLESIZE line that changes a value the
    // samples already read were taken with (all samples of a file are one series); at a row of
    // four fields whose last three are not all numbers (the column titles before the first row
    // excepted: no field of theirs is a number), and at a line of one, three or more than four
    // fields. problem, when given, says at which line and why.
    static bool parseAccelerationCsv(const QString& path, bool& is16Bit, std::vector<AccData8bit>& acc8,
                                     std::vector<AccData16bit>& acc16, double& samplePeriod,
                                     std::int32_t& gScale, const TerminateCheck& terminated = {},
                                     LineProblem* problem = nullptr);

    static std::int16_t clamp16(std::int32_t value);
    static std::int8_t clamp8(std::int32_t value);
};
