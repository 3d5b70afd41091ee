#include "recorders/MergeDecision.h"

#include "shell/DBApi.h"

namespace {

const TDateTime defaultMergeTimeLimit(5.0 / 1440.0);

} // namespace

DBApiMergeOptions::DBApiMergeOptions() : db_(dbApi()) {}

TDateTime DBApiMergeOptions::mergeTimeLimit() {
    return TDateTime(db_.getFloat(QStringLiteral("MergeToolTimeLimit"), defaultMergeTimeLimit.value()));
}

int DBApiMergeOptions::useMergeTool() {
    return db_.getInt(QStringLiteral("UseMergeTool"), ask);
}

void DBApiMergeOptions::setUseMergeTool(int value) {
    db_.setInt(QStringLiteral("UseMergeTool"), value);
}

bool decideMerge(const DataMerger& merger, MergeOptions& options, const MergeQuestion& question) {
    if (!merger.hasMergeable())
        return false;
    const int stored = options.useMergeTool();
    if (stored == MergeOptions::alwaysMerge)
        return true;
    if (stored != MergeOptions::ask)
        return false;
    const MergeAnswer answer = question(merger.limit);
    if (answer.remember)
        options.setUseMergeTool(answer.merge ? MergeOptions::alwaysMerge : MergeOptions::neverMerge);
    return answer.merge;
}

std::vector<IbiDataElement> mergeAsDecided(std::vector<IbiDataElement> logs, MergeOptions& options,
                                           const MergeQuestion& question) {
    DataMerger merger;
    merger.limit = options.mergeTimeLimit();
    merger.input = std::move(logs);
    if (!decideMerge(merger, options, question))
        return std::move(merger.input);
    merger.merge();
    return std::move(merger.output);
}
