#pragma once

#include "ByteScript.h"
#include "Commands.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// An HW2 recorder whose transfers come from a ByteScript; every write succeeds. With
// acknowledgeDataRequests it answers a data request itself, so that every scripted byte after it
// belongs to the data stream.
class ScriptedHw2Recorder final : public hw2::Connection {
public:
    explicit ScriptedHw2Recorder(ByteScript& script, bool acknowledgeDataRequests = false)
        : script_(script), acknowledgeDataRequests_(acknowledgeDataRequests) {}

    bool write(const std::uint8_t* data, std::size_t size, int) override {
        acknowledgementDue_ = acknowledgeDataRequests_ && size > 0 && data[0] == hw2::kCmdDataRequest;
        return true;
    }

    // The first read that finds the script used up is a time-out; later ones end like an unplugged
    // recorder, so a stream waiting out its silence bound does not spin for seconds per input.
    hw2::ReadEnd read(std::uint8_t* buffer, std::size_t capacity, std::size_t& received, int) override {
        if (acknowledgementDue_) {
            acknowledgementDue_ = false;
            const std::uint8_t acknowledgement[] = {hw2::kCmdDataRequest, 0};
            received = std::min(capacity, sizeof acknowledgement);
            std::copy_n(acknowledgement, received, buffer);
            return hw2::ReadEnd::Complete;
        }
        switch (script_.read(buffer, capacity, received)) {
        case ByteScript::Read::Bytes:
            return hw2::ReadEnd::Complete;
        case ByteScript::Read::Exhausted:
            if (!timedOutOnce_) {
                timedOutOnce_ = true;
                return hw2::ReadEnd::TimedOut;
            }
            break;
        case ByteScript::Read::Failed:
            break;
        }
        return hw2::ReadEnd::Failed;
    }

private:
    ByteScript& script_;
    const bool acknowledgeDataRequests_;
    bool acknowledgementDue_ = false;
    bool timedOutOnce_ = false;
};
