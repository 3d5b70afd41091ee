#pragma once

#include "recorders/DataMerger.h"

#include <functional>
#include <optional>
#include <vector>

// The two options behind the merge decision.
class MergeOptions {
public:
    static constexpr int ask = 0;
    static constexpr int alwaysMerge = 1;
    static constexpr int neverMerge = 2;

    virtual ~MergeOptions() = default;
    // MergeToolTimeLimit: a date-time span, 00:05:00 by default.
    virtual TDateTime mergeTimeLimit() = 0;
    // UseMergeTool: 0 ask, 1 merge, any other value keeps the logs apart; 0 by default.
    virtual int useMergeTool() = 0;
    virtual void setUseMergeTool(int value) = 0;
};

// The user's answer to the merge question: merge or not, and whether to keep the answer.
struct MergeAnswer {
    bool merge = false;
    bool remember = false;
};

// Asks the merge question for the given limit.
using MergeQuestion = std::function<MergeAnswer(TDateTime limit)>;

// Whether the merger's logs are to be merged: never when no pair can be merged (nothing is asked);
// otherwise as UseMergeTool says, asking when it is 0 and storing a remembered answer (1 after
// yes, 2 after no).
bool decideMerge(const DataMerger& merger, MergeOptions& options, const MergeQuestion& question);

// The decision as far as the options make it before the logs are known: merge with 1, keep apart
// with any other value but 0, none with 0 (the question may come). decideMerge() then decides the
// same, or merges nothing.
std::optional<bool> mergeDecidedByOptions(MergeOptions& options);

// The callers' whole step: the limit from the options, the decision, and the merged logs or the
// logs as they were.
std::vector<IbiDataElement> mergeAsDecided(std::vector<IbiDataElement> logs, MergeOptions& options,
                                           const MergeQuestion& question);
