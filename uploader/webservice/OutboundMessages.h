#pragma once

#include <memory>
#include <vector>

// Nested messages that one request carries: each is filled by an outbound mapping function and,
// on every way out of the call, released by its free function and deleted.
template <class Message> class OutboundMessages {
public:
    explicit OutboundMessages(void (*release)(Message&)) : release_(release) {}
    ~OutboundMessages() {
        for (Message* message : messages_) {
            release_(*message);
            delete message;
        }
    }
    OutboundMessages(const OutboundMessages&) = delete;
    OutboundMessages& operator=(const OutboundMessages&) = delete;

    Message& add() {
        auto message = std::make_unique<Message>();
        messages_.push_back(message.get());
        return *message.release();
    }
    const std::vector<Message*>& messages() const { return messages_; }

private:
    void (*release_)(Message&);
    std::vector<Message*> messages_;
};
