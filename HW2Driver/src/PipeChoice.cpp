/*
 * Sorts endpoints into pipes by transfer type and direction; of several bulk endpoints in one
 * direction the last wins.
 */
#include "PipeChoice.h"

namespace hw2 {

std::optional<RecorderPipes> pickPipes(std::span<const EndpointDescription> endpoints) {
    RecorderPipes pipes;
    for (const auto& e : endpoints) {
        if (e.transferType == static_cast<uint8_t>(EndpointType::Bulk)) {
            ((e.address & kEndpointDirectionIn) ? pipes.bulkIn : pipes.bulkOut) = e.address;
        } else if (e.transferType == static_cast<uint8_t>(EndpointType::Interrupt)) {
            (pipes.firstInterrupt == 0 ? pipes.firstInterrupt : pipes.secondInterrupt) = e.address;
        }
    }
    // 0 can mark a missing pipe because USB reserves endpoint 0 for control. Missing interrupt
    // pipes are accepted.
    if (pipes.bulkIn == 0 || pipes.bulkOut == 0) {
        return std::nullopt;
    }
    return pipes;
}

} // namespace hw2
