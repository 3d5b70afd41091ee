#pragma once

#include "accounts/AccountServices.h"

#include <memory>

// Binds a flow's continuations to the flow's lifetime and to the storage of one call: the storage
// (which the call writes into) lives until the continuation has gone, and a continuation that runs
// after its flow was destroyed does nothing.
template <class Flow> class FlowLifetime {
public:
    explicit FlowLifetime(Flow* flow) : self_(std::make_shared<Flow*>(flow)) {}
    FlowLifetime(const FlowLifetime&) = delete;
    FlowLifetime& operator=(const FlowLifetime&) = delete;

    // step(flow, storage) runs when the flow still exists.
    template <class Storage, class Step>
    AccountServices::Continuation bind(std::shared_ptr<Storage> storage, Step step) const {
        std::weak_ptr<Flow*> self = self_;
        return [self, storage = std::move(storage), step] {
            if (const auto flow = self.lock())
                step(**flow, *storage);
        };
    }

private:
    std::shared_ptr<Flow*> self_;
};
