/*
 * Turns an operation's outcome into one callback call, made after the try block so that an
 * exception from the call itself cannot start a second answer.
 */
#include "Plugin/Answer.h"

namespace plugin {

void answerOnce(const pluginkit::JSObjectPtr& onSuccess, const pluginkit::JSObjectPtr& onError,
                const std::function<Answer()>& operation) {
    Answer answer = fail();
    try {
        answer = operation();
    } catch (...) {
        answer = fail();
    }
    const pluginkit::JSObjectPtr& callback = answer.success ? onSuccess : onError;
    if (callback)
        callback->InvokeAsync("", pluginkit::VariantList{std::move(answer.value)});
}

} // namespace plugin
