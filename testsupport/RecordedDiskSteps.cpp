/*
 * Logs the steps taken on part files, passes them on to PartFileSteps, and can make a chosen step
 * fail. The constructor installs the object through usePartFileSteps() and the destructor puts the
 * earlier steps back, so nested recorders must end in reverse order. One mutex guards the log, the
 * failing step and the hook's flag.
 */
#include "testsupport/RecordedDiskSteps.h"

#include <string_view>

namespace testsupport {

namespace {

// A part is named: its target's path, the mark, sixteen hex digits.
constexpr std::string_view partMark = ".zeredira-part-";

std::string fileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string targetNameOf(const std::string& part) {
    // "/data/day.sdf.zeredira-part-0123456789abcdef" gives "day.sdf"; a path without the mark
    // gives its own file name.
    const std::size_t mark = part.rfind(partMark);
    return fileName(mark == std::string::npos ? part : part.substr(0, mark));
}

} // namespace

RecordedDiskSteps::RecordedDiskSteps() : found_(usePartFileSteps(this)) {}

RecordedDiskSteps::~RecordedDiskSteps() {
    usePartFileSteps(found_);
}

void RecordedDiskSteps::note(const std::string& event) {
    const std::lock_guard lock(mutex_);
    events_.push_back(event);
}

std::vector<std::string> RecordedDiskSteps::events() const {
    const std::lock_guard lock(mutex_);
    return events_;
}

void RecordedDiskSteps::fail(std::optional<Step> step) {
    const std::lock_guard lock(mutex_);
    failing_ = step;
}

void RecordedDiskSteps::created(const std::string& part) {
    std::function<void(const std::string&)> hook;
    {
        const std::lock_guard lock(mutex_);
        if (inWhenCreated_ || !whenCreated)
            return;
        inWhenCreated_ = true;
        hook = whenCreated;
    }
    // Called on a copy with the mutex released, so the hook may use note() or write files itself.
    // A part made meanwhile finds inWhenCreated_ set and returns early, which prevents endless
    // recursion.
    hook(part);
    const std::lock_guard lock(mutex_);
    inWhenCreated_ = false;
}

void RecordedDiskSteps::written(const std::string& part) {
    note("written " + targetNameOf(part));
}

bool RecordedDiskSteps::flushData(int file, const std::string& part) {
    return take(Step::DataFlush, "data flushed " + targetNameOf(part)) &&
           PartFileSteps::flushData(file, part);
}

lockedfiles::Move RecordedDiskSteps::moveToNewName(const std::string& part, const std::string& target) {
    if (!take(Step::Rename, "renamed " + targetNameOf(part)))
        return lockedfiles::Move::Failed;
    const lockedfiles::Move move = PartFileSteps::moveToNewName(part, target);
    // The "renamed" line was logged before the move was tried, so a taken name leaves both lines.
    if (move == lockedfiles::Move::NameTaken)
        note("name taken " + fileName(target));
    return move;
}

bool RecordedDiskSteps::flushFolder(const std::string& folder) {
    return take(Step::FolderFlush, "folder flushed " + folder) && PartFileSteps::flushFolder(folder);
}

bool RecordedDiskSteps::take(Step step, const std::string& line) {
    const std::lock_guard lock(mutex_);
    // An empty failing_ equals no step, so fail(std::nullopt) lets all steps run again.
    if (failing_ == step) {
        events_.push_back("failed: " + line);
        return false;
    }
    events_.push_back(line);
    return true;
}

} // namespace testsupport
