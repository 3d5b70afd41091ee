/*
 * Turns text of any length into one deflated zip entry, with the deflating spread over threads.
 * write and reserve fill piece_, handOver passes it to Workers, and the calling thread alone
 * writes the deflated pieces to the archive, in the order they were submitted. commit comes last:
 * it hands over the final piece, waits for the others, closes the archive and moves it into place.
 * If the constructor could not open the archive, workers_ stays null, text is dropped and commit
 * answers false.
 */
#include "files/ZipEntryWriter.h"

#include "files/PieceDeflater.h"
#include "files/ZipArchiveFiles.h"
#include "files/ZipEntryFacts.h"

#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <minizip/zip.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int maxWorkers = 4;

// The processors this thread may run on, at most maxWorkers.
int workerCount() {
    return std::clamp(QThread::idealThreadCount(), 1, maxWorkers);
}

} // namespace

// Deflates pieces on worker threads and hands them to the archive in order, from the writing
// thread. A slot goes round free, queued, deflated and written; its buffers are kept for reuse.
class ZipEntryWriter::Workers {
public:
    // Two slots a thread and two more, so 4 threads share 10; this limits how many pieces are held
    // at once. The threads start in the body, when the members they use are set up.
    Workers(zipFile archive, PartFile& part, int threads)
        : archive_(archive), part_(part), slots_(std::size_t(threads) * 2 + 2) {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this] { work(); });
    }

    ~Workers() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        queued_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    // Queues the first length bytes of text as the next piece; text gets back a buffer of a
    // piece's size to fill.
    void submit(std::vector<char>& text, std::size_t length, bool last) {
        std::unique_lock lock(mutex_);
        // The slots form a ring: with 10 of them piece 12 takes slot 2, which is free only once
        // piece 2 is written. This thread must do that writing while it waits, since no worker
        // frees a slot. The lock is held from the failed check to the wait, so no notification is
        // missed.
        Slot& slot = slots_[submitted_ % slots_.size()];
        while (slot.state != Slot::Free) {
            if (!writeDeflated(lock))
                deflated_.wait(lock);
        }
        // The slot's old buffer comes back in exchange; it is empty on the slot's first use and
        // may be oversized after a large reserve, hence the resize.
        std::swap(slot.text, text);
        text.resize(PieceDeflater::pieceSize);
        slot.length = length;
        slot.last = last;
        slot.state = Slot::Queued;
        queue_.push_back(submitted_ % slots_.size());
        ++submitted_;
        queued_.notify_one();
    }

    // Waits for every piece; the CRC-32 and length of the whole text, and whether all went in.
    bool finish(std::uint32_t& crc, std::uint64_t& textSize) {
        std::unique_lock lock(mutex_);
        while (written_ < submitted_) {
            if (!writeDeflated(lock))
                deflated_.wait(lock);
        }
        crc = crc_;
        textSize = textSize_;
        return ok_;
    }

private:
    struct Slot {
        enum State { Free, Queued, Deflated } state = Free;
        std::vector<char> text;
        std::size_t length = 0;
        bool last = false;
        bool ok = false;
        DeflatedPiece piece;
    };

    void work() {
        PieceDeflater deflater;
        std::unique_lock lock(mutex_);
        for (;;) {
            queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Checked after the wait, so pieces still queued at the stop are deflated before the
            // thread leaves.
            if (queue_.empty())
                return;
            Slot& slot = slots_[queue_.front()];
            queue_.pop_front();
            // Deflating runs unlocked: the index has left the queue and the state is still Queued,
            // so no other thread touches this slot, and slots_ is never resized.
            lock.unlock();
            slot.ok = deflater.deflate({slot.text.data(), slot.length}, slot.last, slot.piece);
            lock.lock();
            slot.state = Slot::Deflated;
            deflated_.notify_all();
        }
    }

    // Writes the deflated pieces that are next in order; false when there was none.
    bool writeDeflated(std::unique_lock<std::mutex>& lock) {
        bool wrote = false;
        while (written_ < submitted_) {
            Slot& slot = slots_[written_ % slots_.size()];
            if (slot.state != Slot::Deflated)
                break;
            // Workers can go on while the archive is written. The slot stays Deflated until the
            // lock is back, and crc_ and textSize_ are touched by the writing thread only.
            lock.unlock();
            const DeflatedPiece& piece = slot.piece;
            bool ok = slot.ok && zipWriteInFileInZip(archive_, piece.bytes.data(),
                                                     unsigned(piece.bytes.size())) == ZIP_OK;
            part_.wrote(piece.bytes.size());
            // Joins the CRC-32 of the text so far with the piece's own, which needs the piece's
            // length before deflating; the text is not read again.
            crc_ = std::uint32_t(crc32_combine64(crc_, piece.crc, z_off64_t(piece.textSize)));
            textSize_ += piece.textSize;
            lock.lock();
            // A failure is kept for finish, while later slots are still freed so that submit does
            // not wait forever.
            ok_ = ok_ && ok;
            slot.state = Slot::Free;
            ++written_;
            wrote = true;
        }
        return wrote;
    }

    zipFile archive_;
    PartFile& part_; // the archive's file
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable deflated_;
    std::vector<Slot> slots_;
    std::deque<std::size_t> queue_;
    std::vector<std::thread> threads_;
    std::uint64_t submitted_ = 0;
    std::uint64_t written_ = 0;
    std::uint32_t crc_ = 0;
    std::uint64_t textSize_ = 0;
    bool ok_ = true;
    bool stopping_ = false;
};

ZipEntryWriter::ZipEntryWriter(const QString& archivePath, const std::string& entryName,
                               std::uint64_t sizeHint)
    : part_(archivePath.toStdString()), piece_(PieceDeflater::pieceSize) {
    if (!part_.valid())
        return;
    zipFile archive = ziparchivefiles::createArchive(part_.path());
    zip_fileinfo info{};
    info.tmz_date = zipentry::localDate(std::time(nullptr));
    const unsigned long flags = zipentry::nameFlags(entryName);
    // Raw: the pieces arrive deflated; the level only sets the entry's compression flags.
    if (!archive || zipOpenNewFileInZip4_64(archive, entryName.c_str(), &info, nullptr, 0, nullptr, 0,
                                            nullptr, Z_DEFLATED, PieceDeflater::compressionLevel, 1,
                                            -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, flags,
                                            zipentry::needsZip64(sizeHint)) != ZIP_OK) {
        if (archive)
            zipClose(archive, nullptr);
        return;
    }
    archive_ = archive;
    workers_ = std::make_unique<Workers>(archive, part_, workerCount());
}

// Without a commit the archive is closed here but not moved into place. commit clears archive_, so
// it is not closed twice.
ZipEntryWriter::~ZipEntryWriter() {
    workers_.reset();
    if (archive_)
        zipClose(static_cast<zipFile>(archive_), nullptr);
}

void ZipEntryWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t room = piece_.size() - used_;
        if (room == 0) {
            handOver(false);
            continue;
        }
        // Never more than the room left, so reserve hands nothing over here: with 10 bytes free,
        // 25 bytes go in as 10 first and the rest after a handover.
        const std::size_t size = std::min(room, bytes.size());
        std::memcpy(reserve(size), bytes.data(), size);
        added(size);
        bytes.remove_prefix(size);
    }
}

char* ZipEntryWriter::reserve(std::size_t size) {
    // Hands over a partly filled piece when size does not fit, so the room is always contiguous.
    // The pointer holds only until the next reserve or write.
    if (piece_.size() - used_ < size) {
        handOver(false);
        // A piece past the usual size is deflated by zlib.
        if (piece_.size() < size)
            piece_.resize(size);
    }
    return piece_.data() + used_;
}

void ZipEntryWriter::handOver(bool last) {
    if (workers_)
        workers_->submit(piece_, used_, last);
    used_ = 0;
}

bool ZipEntryWriter::commit() {
    if (!workers_)
        return false;
    // Handed over even when empty, because one piece has to carry the last mark.
    handOver(true);
    std::uint32_t crc = 0;
    std::uint64_t textSize = 0;
    bool ok = workers_->finish(crc, textSize);
    workers_.reset();
    auto* archive = static_cast<zipFile>(archive_);
    archive_ = nullptr;
    // minizip saw only deflated bytes, so it is given the text's length and CRC-32. Each close
    // stands before "&& ok" so that it runs after an earlier failure too.
    ok = zipCloseFileInZipRaw64(archive, textSize, crc) == ZIP_OK && ok;
    ok = zipClose(archive, nullptr) == ZIP_OK && ok;
    return ok && part_.moveIntoPlace();
}
