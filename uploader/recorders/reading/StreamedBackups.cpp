/*
 * Joins logs into runs and writes their accelerometer samples to archives on a worker thread while
 * further logs are still being added. The owner calls add for each log and close after the last;
 * takeMerged and take then block until the worker has emptied the queue. The mutex guards the
 * queue and the flags, whereas the runs belong to the worker until written_ is set. Each run with
 * an archive also holds a claimed base path, which is either released again or handed out by take.
 */
#include "recorders/reading/StreamedBackups.h"

#include "platform/os/ThreadPriority.h"

#include <QFileInfo>
#include <algorithm>

namespace {

constexpr int backgroundNice = 10;

// The samples of the series the accelerometer settings name; none when the other series has
// samples too, which a streamed run does not write.
std::optional<std::size_t> namedSamples(const IbiDataElement& e) {
    const std::size_t named = e.acc16bit ? e.acc16Samples->size() : e.acc8Samples->size();
    const std::size_t other = e.acc16bit ? e.acc8Samples->size() : e.acc16Samples->size();
    // No value means the archive cannot represent this log, which differs from 0, a log without
    // samples.
    if (other > 0)
        return std::nullopt;
    return named;
}

void appendSamples(CsvArchiveStream& archive, const IbiDataElement& e) {
    if (e.acc16bit)
        archive.append(*e.acc16Samples);
    else
        archive.append(*e.acc8Samples);
}

// The element's start, duration and accelerometer settings without its series, which a run's
// shape does not need: a joined log's series are released once they are in the run.
IbiDataElement shapeOf(const IbiDataElement& e) {
    IbiDataElement shape;
    shape.start = e.start;
    shape.duration = e.duration;
    shape.acc16bit = e.acc16bit;
    shape.gScale = e.gScale;
    shape.accInterval = e.accInterval;
    return shape;
}

} // namespace

StreamedBackups::StreamedBackups(QString folder, bool merge, TDateTime limit, std::int64_t expectedSpanMs)
    : folder_(std::move(folder)), merge_(merge), expectedSpanMs_(expectedSpanMs) {
    // Set before the thread starts, because the worker reads it without the lock.
    merger_.limit = limit;
    worker_ = std::thread([this] { work(); });
}

StreamedBackups::~StreamedBackups() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The runs are touched only after the join, when the worker can no longer change them.
    worker_.join();
    for (const Run& run : runs_) {
        if (!run.base.isEmpty())
            SdfExportPass::releaseBasePath(run.base);
    }
}

void StreamedBackups::add(IbiDataElement log) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(log));
    }
    changed_.notify_all();
}

void StreamedBackups::close() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

void StreamedBackups::work() {
    // The driver's read comes first; this and the archive's threads it starts take what is left.
    threadpriority::lowerCurrentThread(backgroundNice);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || closed_ || !queue_.empty(); });
        // Stopping is checked before the queue, so destruction abandons waiting logs, while close
        // lets them be worked off first.
        if (stopping_)
            return;
        if (queue_.empty())
            break;
        const IbiDataElement log = std::move(queue_.front());
        queue_.pop_front();
        // Writing happens without the lock, so add does not wait for it. The other methods touch
        // the runs only after written_ is set or the worker has been joined.
        lock.unlock();
        addToRuns(log);
        lock.lock();
        ++added_;
    }
    written_ = true;
    changed_.notify_all();
}

void StreamedBackups::addToRuns(const IbiDataElement& log) {
    // Compares with the last log joined, not the whole run; without merging, every log starts its
    // own run.
    if (runs_.empty() || !merge_ || !merger_.canMerge(runs_.back().last, log)) {
        startRun(log);
        return;
    }
    Run& run = runs_.back();
    if (run.logs == 1) {
        // Room for the listed span (at most a week at 50 Hz), so that the series grow without
        // moving; a longer run still grows.
        constexpr double mostReserved = double(std::size_t(1) << 25);
        // The interval is in seconds here: a listed span of 3,600,000 ms at 0.02 gives 3600 / 0.02
        // + 2 = 180,002 samples. An interval of 0 reserves nothing.
        const double spanSamples =
            run.shape.accInterval > 0 ? double(expectedSpanMs_) / 1000.0 / run.shape.accInterval + 2 : 0;
        const auto capacity = std::size_t(std::clamp(spanSamples, 0.0, mostReserved));
        IbiDataElement merged;
        DataMerger::startMergedElement(merged, run.merged, capacity);
        run.merged = std::move(merged);
    }
    // Has to be computed before the shape's duration is updated below, since it describes the run
    // as it was without this log.
    const DataMerger::Join join = DataMerger::joinOf(run.shape, log);
    const std::optional<std::size_t> next = namedSamples(log);
    if (!next)
        drop(run);
    else if (run.samples > 0 && *next > 0) {
        const std::size_t padding =
            DataMerger::samplePadding(run.samples, *next, run.shape.accInterval, join.totalSeconds);
        if (run.archive) {
            // The gap is filled before the samples so that they land at their place in time. The
            // count below includes the padding, since take compares it with the record's samples.
            run.archive->appendZeros(padding);
            appendSamples(*run.archive, log);
        }
        run.samples += padding + *next;
    }
    run.merged.duration = DataMerger::appendElement(run.merged, log);
    run.shape.duration = join.duration;
    run.last = log;
    ++run.logs;
}

void StreamedBackups::startRun(const IbiDataElement& log) {
    Run run;
    run.shape = shapeOf(log);
    run.merged = log;
    run.last = log;
    const std::optional<std::size_t> samples = namedSamples(log);
    // A run starting without samples gets no archive, and later logs do not create one, but it
    // still takes part in merging.
    if (samples && *samples > 0) {
        run.samples = *samples;
        run.base = SdfExportPass::claimBasePath(folder_, {}, log.start);
        CSVExporter header;
        header.path = run.base + QStringLiteral(".csv");
        header.startTime = log.start;
        header.is16Bit = log.acc16bit;
        header.gScale = log.gScale;
        header.samplePeriod = log.accInterval;
        run.archive = std::make_unique<CsvArchiveStream>(header);
        appendSamples(*run.archive, log);
    }
    runs_.push_back(std::move(run));
}

void StreamedBackups::drop(Run& run) {
    // The archive is destroyed before its name is released; clearing the name then keeps the
    // destructor from releasing it twice.
    run.archive.reset();
    if (!run.base.isEmpty())
        SdfExportPass::releaseBasePath(run.base);
    run.base.clear();
}

bool StreamedBackups::waitWritten(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] { return written_ || stopping_; });
    // Stopping wakes the waiter too; false then means the worker left without finishing.
    return written_;
}

std::optional<std::vector<IbiDataElement>> StreamedBackups::takeMerged(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The count guards against a partial result: with 3 logs expected and 2 added, nothing is
    // returned. The merged elements are moved out, so a second call gets nothing either.
    if (!waitWritten(lock) || !merge_ || mergedTaken_ || added_ != count)
        return std::nullopt;
    mergedTaken_ = true;
    std::vector<IbiDataElement> merged;
    merged.reserve(runs_.size());
    for (Run& run : runs_)
        merged.push_back(std::move(run.merged));
    return merged;
}

std::optional<PreparedArchive> StreamedBackups::take(const IbiDataElement& record) {
    std::unique_lock lock(mutex_);
    if (!waitWritten(lock))
        return std::nullopt;
    const std::optional<std::size_t> samples = namedSamples(record);
    for (Run& run : runs_) {
        const IbiDataElement& shape = run.shape;
        // A record whose start, duration, settings or sample count no longer match, for example
        // after a filter or an edit, must not receive this archive.
        if (run.archive && samples && *samples == run.samples &&
            shape.start.toMilliseconds() == record.start.toMilliseconds() &&
            shape.duration == record.duration && DataMerger::haveSameAccSettings(shape, record)) {
            PreparedArchive prepared{run.base, std::move(run.archive)};
            // The name now belongs to the caller, so neither drop nor the destructor may release
            // it.
            run.base.clear();
            return prepared;
        }
    }
    // The export names the record's files itself: a run that wrote under its name gives it back.
    const QString base = QFileInfo(SdfExportPass::basePath(folder_, {}, record.start)).absoluteFilePath();
    for (Run& run : runs_) {
        // A prefix comparison, so runs whose claimed path continues this name are dropped as well.
        if (run.base.startsWith(base))
            drop(run);
    }
    return std::nullopt;
}
