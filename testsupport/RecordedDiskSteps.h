#pragma once

#include "files/PartFileSteps.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// The system's steps of every part file, recorded in order while this lives, with what a flow
// does between them (note()); its end puts back the steps it found. A step is named with the file name of the
// part's target, so a line reads "renamed day.sdf"; the folder's flush names the folder's path.
class RecordedDiskSteps : public PartFileSteps {
public:
    enum class Step { DataFlush, Rename, FolderFlush };

    RecordedDiskSteps();
    ~RecordedDiskSteps() override;
    RecordedDiskSteps(const RecordedDiskSteps&) = delete;
    RecordedDiskSteps& operator=(const RecordedDiskSteps&) = delete;

    void note(const std::string& event);
    std::vector<std::string> events() const;

    // A step that fails for every file from now on, without being taken.
    void fail(std::optional<Step> step);
    // Runs after a part was made and before its writer locks it (off while it runs).
    std::function<void(const std::string& part)> whenCreated;

    void created(const std::string& part) override;
    void written(const std::string& part) override;
    bool flushData(int file, const std::string& part) override;
    lockedfiles::Move moveToNewName(const std::string& part, const std::string& target) override;
    bool flushFolder(const std::string& folder) override;

private:
    bool take(Step step, const std::string& line);

    PartFileSteps* found_; // put back at the end
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::optional<Step> failing_;
    bool inWhenCreated_ = false;
};

} // namespace testsupport
