#include "platform/vcl/ProgramEnd.h"
#include "platform/vcl/WorkerWait.h"
#include "testsupport/EndRequest.h"
#include "testsupport/FunctionWorker.h"
#include "testsupport/Gate.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

using testsupport::FunctionWorker;

// The end request comes while a handler waits for a worker: the wait ends at once and says the
// run did not end, though the worker, which does not stop at the end, ends afterwards.
TEST(WorkerWait, TheEndRequestEndsTheWait) {
    testsupport::Gate held;
    FunctionWorker worker([&](FunctionWorker&) { held.pass(); });
    QObject context;
    testsupport::requestEndOnce(context, [&] { return held.arrived(); });
    EXPECT_FALSE(vcl::runAndWait(worker));
    EXPECT_TRUE(vcl::programEndRequested());
    held.open();
    worker.waitFor();
}

// Once the end was requested, a wait starts no worker.
TEST(WorkerWait, NoWorkerStartsOnceTheEndIsRequested) {
    vcl::requestProgramEnd();
    std::atomic<bool> ran = false;
    FunctionWorker worker([&](FunctionWorker&) { ran = true; });
    EXPECT_FALSE(vcl::runAndWait(worker));
    EXPECT_FALSE(worker.started());
    worker.waitFor();
    EXPECT_FALSE(ran);
}

} // namespace
