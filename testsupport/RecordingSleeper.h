#pragma once

#include "recorders/Sleeper.h"

#include <vector>

// Records the recorder workers' pauses instead of waiting.
class RecordingSleeper : public Sleeper {
public:
    void sleepMs(int ms) override { pauses.push_back(ms); }
    std::vector<int> pauses;
};
