/*
 * Reads an SDF file, judges whether it can be sent and attaches the acceleration of its companion.
 * readSdfFile drives the rest: the parsed content is judged first, a line fault may replace that
 * verdict, and a companion is looked for only when the SDF file itself passed. The helpers share
 * one SdfFileReading, whose result starts as accepted and is changed to a refusal by whichever
 * step fails. A refused or stopped companion archive empties the record again. A caller has to
 * look at stopped before result, because a stopped reading can still say Uploaded.
 */
#include "workflows/sdfupload/SdfFileReading.h"

#include "files/Zipper.h"
#include "shell/common/TCommon.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace sdfupload {

namespace {

// Stands for "no start time read": the reader leaves its preset when no STARTTIME line reads.
TDateTime missingStartTime() {
    // The same value is the preset before parsing and the mark compared afterwards, so both uses
    // have to go through this function.
    return TDateTime::encode(1900, 1, 1);
}

bool isMissing(TDateTime start) {
    return TCommon::dateTimeToMs(start) == TCommon::dateTimeToMs(missingStartTime());
}

// The start time is judged before the RR values. RR values of 800 and 810 without a start time
// give InvalidStartTime; with one, their sum of 1610 is held against the minimum. FormatError is
// kept for a file that gave neither, which readSdfFile relies on when parsing stopped at a line.
FileReadingResult checkContent(TDateTime start, const std::vector<std::uint16_t>& rr) {
    if (isMissing(start))
        return rr.empty() ? FileReadingResult::FormatError : FileReadingResult::InvalidStartTime;
    if (rr.empty() || ::SdfReader::sumRr(rr) < TCommon::minimumMeasurementMs)
        return FileReadingResult::InvalidRrData;
    return FileReadingResult::Uploaded;
}

// A fault without a branch of its own comes out as LineUnreadable, and so would one added to
// LineFault later.
FileReadingResult sdfLineResult(::SdfReader::LineFault fault) {
    using Fault = ::SdfReader::LineFault;
    return fault == Fault::TooLong         ? FileReadingResult::LineTooLong
           : fault == Fault::TooManyValues ? FileReadingResult::TooManyRrValues
           : fault == Fault::Negative      ? FileReadingResult::NegativeRrValue
                                           : FileReadingResult::LineUnreadable;
}

// Kept apart from sdfLineResult because the line number then belongs to the CSV. TooManyValues and
// Negative have no branch here and would come out as CompanionLineUnreadable.
FileReadingResult companionLineResult(::SdfReader::LineFault fault) {
    using Fault = ::SdfReader::LineFault;
    return fault == Fault::TooLong          ? FileReadingResult::CompanionLineTooLong
           : fault == Fault::SecondSeries   ? FileReadingResult::CompanionSecondSeries
           : fault == Fault::SettingMissing ? FileReadingResult::CompanionSettingMissing
           : fault == Fault::CannotOpen     ? FileReadingResult::CompanionCannotOpen
                                            : FileReadingResult::CompanionLineUnreadable;
}

// Whether the folder has an entry of that name, of any kind (a link that leads nowhere too).
bool hasEntry(const QString& path) {
    // exists() follows a link and is false when its target is gone, so isSymLink() is asked too.
    // Such an entry then goes to the parser instead of counting as no companion.
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

// Attaches the companion's samples when its reading succeeds; a companion that cannot be opened,
// whose reading stopped at a line or whose samples lack a setting refuses the file.
void attachAcceleration(const QString& csvPath, IbiDataElement& record, SdfFileReading& reading,
                        const ::SdfReader::TerminateCheck& terminated) {
    bool is16Bit = false;
    // These presets reach the record only after a successful parse.
    std::int32_t gScale = -1;
    double samplePeriod = -1.0;
    std::vector<AccData8bit> acc8;
    std::vector<AccData16bit> acc16;
    ::SdfReader::LineProblem problem;
    if (!::SdfReader::parseAccelerationCsv(csvPath, is16Bit, acc8, acc16, samplePeriod, gScale, terminated,
                                           &problem)) {
        // A failed parse that names no fault leaves the result as it was. A stop request is picked
        // up by the last check in readSdfFile.
        if (problem.fault != ::SdfReader::LineFault::None) {
            reading.result = companionLineResult(problem.fault);
            reading.line = problem.line;
        }
        return;
    }
    record.acc16bit = is16Bit;
    record.gScale = gScale;
    record.accInterval = samplePeriod;
    // A CSV without samples leaves both sample pointers untouched.
    if (!acc16.empty())
        record.acc16Samples = std::make_shared<std::vector<AccData16bit>>(std::move(acc16));
    if (!acc8.empty())
        record.acc8Samples = std::make_shared<std::vector<AccData8bit>>(std::move(acc8));
}

// What the companion's archive may expand to: its one CSV, at most 1 GiB (more than two weeks of
// samples at 50 Hz).
UnzipLimits companionUnzipLimits() {
    UnzipLimits limits;
    // The shift is made on a 64-bit value and gives 1,073,741,824 bytes.
    limits.maxTotalBytes = std::uint64_t(1) << 30;
    return limits;
}

// Reads the zipped companion (only its CSV is extracted) from a private folder that is removed afterwards.
// False when the archive was refused or could not be extracted, or a stop was asked while it was.
bool readZippedCompanion(const QString& zipPath, const QString& csvPath, const QString& tempRoot,
                         IbiDataElement& record, SdfFileReading& reading,
                         const ::SdfReader::TerminateCheck& terminated) {
    const QString root = tempRoot.isEmpty() ? QDir::tempPath() : tempRoot;
    // Qt replaces the six X's with a unique ending and deletes the folder when this object goes,
    // so the CSV has to be read before the function returns.
    QTemporaryDir folder(root + QStringLiteral("/sdf-companion-XXXXXX"));
    if (!folder.isValid()) {
        // readSdfFile counts this refusal as a local fault, not as one of the archive.
        reading.companionRefusal = ArchiveRefusal::TargetFolderMissing;
        return false;
    }
    // The entry has to bear the CSV's own name: for run.sdf, run.csv.zip is searched for run.csv.
    const QString csvName = QFileInfo(csvPath).fileName();
    const UnzipResult unzipped =
        extractWantedEntry(zipPath.toStdString(), folder.path().toStdString(), {csvName.toStdString(), false},
                           companionUnzipLimits(), terminated);
    if (!unzipped.ok()) {
        reading.companionRefusal = unzipped.refusal;
        reading.companionEntry = unzipped.entryName;
        return false;
    }
    const QString extracted = folder.filePath(csvName);
    // An archive that opened well but gave no such file falls back to the plain CSV, and without
    // that the measurement goes on with no acceleration. The true below speaks for the archive
    // alone; a fault in the CSV is in reading.result.
    if (QFileInfo(extracted).isFile())
        attachAcceleration(extracted, record, reading, terminated);
    else if (hasEntry(csvPath))
        attachAcceleration(csvPath, record, reading, terminated);
    return true;
}

} // namespace

// Without a default branch, a compiler that checks enum switches can point out a result that has
// no text. The last return takes values outside the enum.
QString reasonTextId(FileReadingResult result) {
    switch (result) {
    case FileReadingResult::Uploaded:
        return {};
    case FileReadingResult::CannotOpen:
        return QStringLiteral("form_sdf_upload_text8");
    case FileReadingResult::FormatError:
        return QStringLiteral("form_sdf_upload_text9");
    case FileReadingResult::InvalidStartTime:
        return QStringLiteral("form_sdf_upload_text14");
    case FileReadingResult::InvalidRrData:
        return QStringLiteral("form_sdf_upload_text10");
    case FileReadingResult::CompanionRefused:
        return QStringLiteral("form_sdf_upload_text15");
    case FileReadingResult::CompanionNotExtracted:
        return QStringLiteral("form_sdf_upload_text16");
    case FileReadingResult::LineTooLong:
        return QStringLiteral("form_sdf_upload_text17");
    case FileReadingResult::LineUnreadable:
        return QStringLiteral("form_sdf_upload_text18");
    case FileReadingResult::TooManyRrValues:
        return QStringLiteral("form_sdf_upload_text19");
    case FileReadingResult::CompanionLineTooLong:
        return QStringLiteral("form_sdf_upload_text20");
    case FileReadingResult::CompanionLineUnreadable:
        return QStringLiteral("form_sdf_upload_text21");
    case FileReadingResult::CompanionSecondSeries:
        return QStringLiteral("form_sdf_upload_text22");
    case FileReadingResult::NegativeRrValue:
        return QStringLiteral("form_sdf_upload_text23");
    case FileReadingResult::CompanionSettingMissing:
        return QStringLiteral("form_sdf_upload_text24");
    case FileReadingResult::CompanionCannotOpen:
        return QStringLiteral("form_sdf_upload_text25");
    }
    return {};
}

// A dot counts only after the last slash. In "/data/v1.2/run" the dot is at 8 and the slash at 10,
// so the whole path is kept and gives "/data/v1.2/run.csv"; "run.sdf" gives "run.csv".
QString companionCsvPath(const QString& sdfPath) {
    const qsizetype slash = sdfPath.lastIndexOf(u'/');
    const qsizetype dot = sdfPath.lastIndexOf(u'.');
    const QString base = dot > slash ? sdfPath.left(dot) : sdfPath;
    return base + QStringLiteral(".csv");
}

SdfFileReading readSdfFile(const QString& path, const QString& tempRoot,
                           const ::SdfReader::TerminateCheck& terminated) {
    SdfFileReading reading;
    TDateTime start = missingStartTime();
    auto rr = std::make_shared<std::vector<std::uint16_t>>();
    QString notes;
    ::SdfReader::LineProblem problem;
    const int parsed = ::SdfReader::parseSdfFile(path, start, *rr, notes, terminated, &problem);
    // Has to come before the content check, which would call an unopened file a FormatError.
    if (parsed == ::SdfReader::cannotOpen) {
        reading.result = FileReadingResult::CannotOpen;
        return reading;
    }
    // A stop may have cut the reading short, so what was read so far is not judged.
    if (terminated && terminated()) {
        reading.stopped = true;
        return reading;
    }
    // This verdict is provisional: a file with a start time and enough RR values passes here even
    // when parsing stopped at a later line.
    reading.result = checkContent(start, *rr);
    // A file whose reading stopped at a line is refused for that line, unless nothing of an SDF
    // file came before it.
    if (parsed != ::SdfReader::fileRead && reading.result != FileReadingResult::FormatError) {
        reading.result = sdfLineResult(problem.fault);
        reading.line = problem.line;
    }
    if (reading.result != FileReadingResult::Uploaded)
        return reading;

    IbiDataElement& record = reading.record;
    record.start = start;
    record.rr = std::move(rr);
    // rr was moved from above and is null now, so the sum goes through the record.
    record.duration = ::SdfReader::sumRr(*record.rr);
    const QString csvPath = companionCsvPath(path);
    const QString zipPath = csvPath + QStringLiteral(".zip");
    // When both companions exist, the zipped one is tried first.
    if (QFileInfo(zipPath).isFile()) {
        if (!readZippedCompanion(zipPath, csvPath, tempRoot, record, reading, terminated)) {
            // The record already holds the start time and beats, which must not leave with a
            // refused or stopped file.
            reading.record = IbiDataElement();
            if (reading.companionRefusal == ArchiveRefusal::Stopped) {
                reading.stopped = true;
                return reading;
            }
            // Failing to write or to make the folder is this computer's fault, so the archive
            // itself is not blamed.
            const bool localFault = reading.companionRefusal == ArchiveRefusal::WriteFailed ||
                                    reading.companionRefusal == ArchiveRefusal::TargetFolderMissing;
            reading.result =
                localFault ? FileReadingResult::CompanionNotExtracted : FileReadingResult::CompanionRefused;
        }
    } else if (hasEntry(csvPath)) {
        attachAcceleration(csvPath, record, reading, terminated);
    }
    if (reading.result != FileReadingResult::Uploaded)
        reading.record = IbiDataElement();
    // A stop during the companion's parsing may leave the result at Uploaded with the acceleration
    // absent; this flag keeps such a record from being sent.
    if (terminated && terminated())
        reading.stopped = true;
    return reading;
}

} // namespace sdfupload
