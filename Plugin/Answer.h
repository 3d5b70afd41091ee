#pragma once

#include "platform/pluginkit/JSObject.h"
#include "platform/pluginkit/Variant.h"

#include <functional>

// How every script call answers: one value through exactly one of the page's two callbacks,
// once, on the page's main thread.
namespace plugin {

struct Answer {
    bool success;
    pluginkit::variant value;
};

inline Answer succeed(pluginkit::variant value) {
    return {true, std::move(value)};
}
inline Answer fail(pluginkit::variant value = pluginkit::VariantMap{}) {
    return {false, std::move(value)};
}

// Runs the operation (on the calling worker thread) and sends its answer; an exception that
// escapes it is answered with the error callback and an empty map. A callback the page gave as
// null or undefined gets no answer.
void answerOnce(const pluginkit::JSObjectPtr& onSuccess, const pluginkit::JSObjectPtr& onError,
                const std::function<Answer()>& operation);

} // namespace plugin
