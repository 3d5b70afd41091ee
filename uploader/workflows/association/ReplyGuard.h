#pragma once

#include <functional>
#include <memory>

// Lets a window drop the answers of calls it no longer waits for. A continuation made by bind()
// runs its step only while the guard has neither been reset (the window closed or started over)
// nor destroyed since; the storage it carries (what the call writes into) lives as long as the
// continuation, so a late answer never writes into a window that has gone.
class ReplyGuard {
public:
    ReplyGuard() = default;
    ReplyGuard(const ReplyGuard&) = delete;
    ReplyGuard& operator=(const ReplyGuard&) = delete;

    template <class Storage, class Step>
    std::function<void()> bind(std::shared_ptr<Storage> storage, Step step) const {
        std::weak_ptr<const int> token = token_;
        return [token, storage = std::move(storage), step] {
            if (!token.expired())
                step(*storage);
        };
    }

    // Every continuation bound so far does nothing from now on.
    void reset();

private:
    std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};
