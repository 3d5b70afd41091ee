#pragma once

#include "recorders/reading/HeaderService.h"
#include "recorders/reading/ReaderWindows.h"
#include "recorders/reading/UiDispatcher.h"
#include "webservice/ServerRecords.h"

#include <deque>
#include <functional>
#include <optional>
#include <utility>

// Runs posted calls only when the test pumps it, so a test sees what ran inside a call and what
// was left for later.
class ManualDispatcher : public reading::UiDispatcher {
public:
    void post(std::function<void()> call, int delayMs) override {
        queue_.push_back(std::move(call));
        delays.push_back(delayMs);
    }
    std::size_t pending() const { return queue_.size(); }
    // Runs the queue, including what the calls post, until it is empty.
    void pump() {
        while (!queue_.empty()) {
            auto call = std::move(queue_.front());
            queue_.pop_front();
            call();
        }
    }

    std::vector<int> delays;

private:
    std::deque<std::function<void()>> queue_;
};

// A reader window of either generation: answers what the test set and records the requests.
struct FakeReaderState {
    DeviceSearchOutcome outcome = NoDeviceFound;
    reading::RecorderFacts facts;
    reading::ReadOutcome readOutcome;
    std::vector<reading::ReadRequest> requests;
    // The headers each read saw, copied while the window was "open".
    std::vector<std::vector<std::int64_t>> headerIds;
    int searches = 0;
    int deletes = 0;
    bool deleteResult = true;
    // Runs at each erase, before it answers.
    std::function<void()> onDelete;

    reading::ReadOutcome read(const reading::ReadRequest& request) {
        requests.push_back(request);
        std::vector<std::int64_t> ids;
        if (request.headers)
            for (const RriHeader* header : *request.headers)
                ids.push_back(header->measurementId);
        headerIds.push_back(ids);
        return readOutcome;
    }
};

// What both generations' fake windows answer alike.
template <class Window> class FakeReader : public Window {
public:
    reading::RecorderFacts facts() const override { return state.facts; }
    reading::ReadOutcome read(const reading::ReadRequest& request) override { return state.read(request); }
    bool deleteLogs() override {
        ++state.deletes;
        if (state.onDelete)
            state.onDelete();
        return state.deleteResult;
    }

    FakeReaderState state;
};

class FakeFirstGeneration : public FakeReader<reading::FirstGenerationReader> {
public:
    void startSearch(std::function<void(DeviceSearchOutcome)> onComplete) override {
        ++state.searches;
        pendingSearch = std::move(onComplete);
    }
    // What the search worker's timer does when the worker has ended.
    void finishSearch() {
        auto onComplete = std::exchange(pendingSearch, {});
        onComplete(state.outcome);
    }

    std::function<void(DeviceSearchOutcome)> pendingSearch;
};

class FakeSecondGeneration : public FakeReader<reading::SecondGenerationReader> {
public:
    DeviceSearchOutcome detectDevice() override {
        ++state.searches;
        return state.outcome;
    }
};

// The service call, answered by the test.
class FakeHeaderService : public reading::HeaderService {
public:
    bool getMeasurementHeaders(std::int64_t userId, std::vector<RriHeader*>* headers, Continuation onSuccess,
                               Continuation onFailure) override {
        ++starts;
        if (busy)
            return false;
        requestedUser = userId;
        target = headers;
        success = std::move(onSuccess);
        failure = std::move(onFailure);
        return true;
    }
    // The worker appends these headers and the success continuation runs.
    void answer(std::initializer_list<std::int64_t> measurementIds) {
        for (std::int64_t id : measurementIds) {
            auto* header = new RriHeader;
            header->measurementId = id;
            target->push_back(header);
        }
        std::exchange(success, {})();
    }
    void fail() { std::exchange(failure, {})(); }

    bool busy = false;
    int starts = 0;
    std::optional<std::int64_t> requestedUser;
    std::vector<RriHeader*>* target = nullptr;
    Continuation success;
    Continuation failure;
};
