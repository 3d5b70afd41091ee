#pragma once

#include "webservice/ServerRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace testsupport {

// A person's measurement headers as the reading facade hands them to a reader window.
struct ServerHeaders {
    std::vector<std::unique_ptr<RriHeader>> owned;
    std::vector<RriHeader*> list;

    void add(TDateTime start, std::int64_t dataSum) {
        owned.push_back(std::make_unique<RriHeader>());
        owned.back()->startTime = start;
        owned.back()->dataSum = dataSum;
        list.push_back(owned.back().get());
    }
};

} // namespace testsupport
