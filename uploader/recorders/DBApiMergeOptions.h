#pragma once

#include "recorders/MergeDecision.h"

class DBApi;

// The merge options as the options database keeps them (by default the program's one database).
// Apart from the merge decision, so that the recorder area does not need the options database.
class DBApiMergeOptions : public MergeOptions {
public:
    DBApiMergeOptions();
    explicit DBApiMergeOptions(DBApi& db) : db_(db) {}

    TDateTime mergeTimeLimit() override;
    int useMergeTool() override;
    void setUseMergeTool(int value) override;

private:
    DBApi& db_;
};
