/*
 * Posts calls to the user-interface thread with the application object looked up at each post,
 * through one dispatcher created on first use.
 */
#include "recorders/reading/UiDispatcher.h"

#include "platform/vcl/UiThread.h"

#include <QCoreApplication>

namespace reading {
namespace {

class EventLoopDispatcher : public UiDispatcher {
public:
    void post(std::function<void()> call, int delayMs) override {
        vcl::postToUiThread(std::move(call), QCoreApplication::instance(), delayMs);
    }
};

} // namespace

UiDispatcher& uiThreadDispatcher() {
    static EventLoopDispatcher dispatcher;
    return dispatcher;
}

} // namespace reading
