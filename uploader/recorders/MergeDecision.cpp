/*
 * Decides whether a batch of logs is merged, from the stored option or the user's answer, and
 * carries the decision out. mergeAsDecided fills the merger before asking, because hasMergeable
 * needs both the limit and the logs.
 */
#include "recorders/MergeDecision.h"

bool decideMerge(const DataMerger& merger, MergeOptions& options, const MergeQuestion& question) {
    if (!merger.hasMergeable())
        return false;
    const int stored = options.useMergeTool();
    if (stored == MergeOptions::alwaysMerge)
        return true;
    // A stored value outside the known three, such as 7, also ends here and keeps the logs apart.
    if (stored != MergeOptions::ask)
        return false;
    const MergeAnswer answer = question(merger.limit);
    if (answer.remember)
        options.setUseMergeTool(answer.merge ? MergeOptions::alwaysMerge : MergeOptions::neverMerge);
    return answer.merge;
}

std::optional<bool> mergeDecidedByOptions(MergeOptions& options) {
    const int stored = options.useMergeTool();
    if (stored == MergeOptions::ask)
        return std::nullopt;
    return stored == MergeOptions::alwaysMerge;
}

std::vector<IbiDataElement> mergeAsDecided(std::vector<IbiDataElement> logs, MergeOptions& options,
                                           const MergeQuestion& question) {
    DataMerger merger;
    merger.limit = options.mergeTimeLimit();
    merger.input = std::move(logs);
    // A member is not moved implicitly on return, so std::move avoids copying the list.
    if (!decideMerge(merger, options, question))
        return std::move(merger.input);
    merger.merge();
    return std::move(merger.output);
}
