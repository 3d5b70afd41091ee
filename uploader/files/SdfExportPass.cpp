#include "files/SdfExportPass.h"

#include "files/CSVExporter.h"
#include "files/MeasurementTimeText.h"
#include "files/SDFExporter.h"

#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <set>

namespace {

const QString sdfExtension = QStringLiteral(".sdf");
const QString csvExtension = QStringLiteral(".csv");
const QString zipExtension = QStringLiteral(".csv.zip");

// Another writer may name the record's files between the claim and the SDF file's move: the
// record then takes the next free name, this many times at most.
constexpr int namingAttempts = 8;

// Whether a file of any kind a record may have is on the disk under the base.
bool onDisk(const QString& base) {
    for (const QString& extension : {sdfExtension, csvExtension, zipExtension}) {
        if (QFileInfo(base + extension).exists() || QFileInfo(base + extension).isSymLink())
            return true;
    }
    return false;
}

// Base paths whose files this program has written in this run, across every export.
class WrittenNames {
public:
    // The base itself, or the base with the first "_n" free here and on the disk, now taken. The
    // SDF file's move claims it against other writers: one that finds the name taken claims again.
    QString claim(const QString& base) {
        const std::lock_guard lock(mutex_);
        QString candidate = base;
        for (int n = 2; taken_.count(candidate) > 0 || onDisk(candidate); ++n)
            candidate = base + u'_' + QString::number(n);
        taken_.insert(candidate);
        return candidate;
    }

    void release(const QString& base) {
        const std::lock_guard lock(mutex_);
        taken_.erase(base);
    }

private:
    std::mutex mutex_;
    std::set<QString> taken_;
};

WrittenNames& writtenNames() {
    static WrittenNames names;
    return names;
}

} // namespace

QString SdfExportPass::basePath(const QString& folder, const QString& prefix, TDateTime start) {
    return folder + u'/' + prefix + u'_' + measurementtime::fileNameStamp(start);
}

QString SdfExportPass::claimBasePath(const QString& folder, const QString& prefix, TDateTime start) {
    return writtenNames().claim(QFileInfo(basePath(folder, prefix, start)).absoluteFilePath());
}

void SdfExportPass::releaseBasePath(const QString& base) {
    writtenNames().release(base);
}

int SdfExportPass::run(const WorkerHooks& hooks) {
    status_ = Running;
    progress_ = 0.0;
    failedFiles_.clear();
    writtenFiles_.clear();
    claimedBases_.clear();
    reportProgress(hooks);
    const std::size_t count = items ? items->size() : 0;
    for (std::size_t done = 0; done < count && !hooks.isTerminated(); ++done) {
        exportRecord((*items)[done]);
        progress_ = double(done + 1) / double(count) * 100.0;
        reportProgress(hooks);
    }
    status_ = failedFiles_.isEmpty() ? Finished : SomeFilesFailed;
    return status_;
}

void SdfExportPass::exportRecord(const IbiDataElement& record) {
    const bool hasSamples = (record.acc8Samples && !record.acc8Samples->empty()) ||
                            (record.acc16Samples && !record.acc16Samples->empty());
    // Without an archive written ahead its base stays empty.
    PreparedArchive prepared;
    if (hasSamples && preparedArchive) {
        if (std::optional<PreparedArchive> ahead = preparedArchive(record))
            prepared = std::move(*ahead);
    }
    QString base = prepared.base.isEmpty() ? claimBasePath(folder, prefix, record.start) : prepared.base;
    SDFExporter sdf;
    sdf.startTime = record.start;
    sdf.rr = record.rr;
    SDFExporter::Written written = SDFExporter::Written::Nothing;
    for (int attempt = 1;; ++attempt) {
        sdf.path = base + sdfExtension;
        written = sdf.write();
        if (written != SDFExporter::Written::NameTaken || attempt == namingAttempts)
            break;
        // Another writer's file has the name, which stays taken here; an archive written ahead
        // holds its text under the old name and is written again under the new one.
        prepared = PreparedArchive();
        base = claimBasePath(folder, prefix, record.start);
    }
    if (prepared.base.isEmpty())
        claimedBases_.append(base);
    if (written == SDFExporter::Written::File)
        writtenFiles_.append(sdf.path);
    else
        failedFiles_.append(sdf.path);

    if (!hasSamples)
        return;
    if (prepared.archive && prepared.archive->commit()) {
        writtenFiles_.append(base + zipExtension);
        return;
    }
    CSVExporter csv;
    csv.path = base + csvExtension;
    csv.startTime = record.start;
    csv.is16Bit = record.acc16bit;
    csv.gScale = record.gScale;
    csv.samplePeriod = record.accInterval;
    csv.acc8 = record.acc8Samples;
    csv.acc16 = record.acc16Samples;
    switch (csv.write()) {
    case CSVExporter::Written::Archive:
        writtenFiles_.append(base + zipExtension);
        break;
    case CSVExporter::Written::TextInstead:
        writtenFiles_.append(csv.path);
        failedFiles_.append(base + zipExtension);
        break;
    case CSVExporter::Written::Nothing:
        failedFiles_.append(base + zipExtension);
        break;
    }
}

void SdfExportPass::removeWrittenFiles() {
    for (const QString& path : std::as_const(writtenFiles_))
        QFile::remove(path);
    writtenFiles_.clear();
    for (const QString& base : std::as_const(claimedBases_))
        releaseBasePath(base);
    claimedBases_.clear();
}

void SdfExportPass::reportProgress(const WorkerHooks& hooks) {
    if (!OnProgress)
        return;
    const double progress = progress_;
    hooks.runSynchronized([this, progress] { OnProgress(progress); });
}
