#pragma once

#include "shell/controls/TFormProgress.h"
#include "simulators/service/AnalysisService.h"
#include "testsupport/AssociationData.h"
#include "testsupport/Languages.h"
#include "testsupport/LoopbackService.h"
#include "webservice/ThreadedWSApi.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace testsupport {

// A fixture on Base for windows that call the service through the program's asynchronous front:
// the loopback analysis service over HTTPS with the association data set, the front over it, and
// the program's progress window, with English texts.
template <class Base = ::testing::Test> class LoopbackFront : public Base {
public:
    // Every try of the operation fails, the front's retries included.
    void failEveryTry(const char* operation,
                      analysis::Outcome outcome = analysis::Outcome(analysis::Outcome::ServerFault)) {
        loop.service.script(operation, outcome, 3);
    }

    QStringList operations() const { return loop.operations(); }

protected:
    LoopbackFront() : loop(true) {}

    void SetUp() override {
        Base::SetUp();
        useEnglishTexts();
        loop.service.withData([](analysis::ServiceData& data) { data = associationServiceData(); });
        front.initialize();
        FormProgress = &progress;
    }

    // The front stops before the windows that its answers would reach go away.
    void TearDown() override {
        FormProgress = nullptr;
        front.finalize();
        Base::TearDown();
    }

    LoopbackService loop;
    ThreadedWSApi front{loop.api};
    TFormProgress progress;
};

} // namespace testsupport
