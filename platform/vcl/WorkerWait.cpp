#include "platform/vcl/WorkerWait.h"

#include "platform/vcl/InputPause.h"
#include "platform/vcl/ProgramEnd.h"
#include "platform/vcl/Thread.h"

#include <QEventLoop>
#include <QPointer>
#include <memory>

namespace vcl {

bool runAndWait(Thread& worker) {
    if (programEndRequested())
        return false;
    QEventLoop wait;
    // Set on the user-interface thread, where the run's end is announced; the end request quits
    // every event loop, this one too.
    auto ended = std::make_shared<bool>(false);
    worker.OnTerminate = [ended, loop = QPointer<QEventLoop>(&wait)] {
        *ended = true;
        if (loop)
            loop->quit();
    };
    const InputPause pause;
    worker.start();
    wait.exec();
    return *ended;
}

} // namespace vcl
