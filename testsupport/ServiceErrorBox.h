#pragma once

#include "webservice/ThreadedWSApi.h"
#include "webservice/failuretext/ServiceFailureText.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace testsupport {

// Whether a box's lines are the web-service error message with the cause of the front's last
// failure, and that failure of the kind the row expects (so the cause sentence is not empty).
inline ::testing::AssertionResult showsServiceFailure(const QStringList& lines, const ThreadedWSApi& front,
                                                      ServiceFailureKind kind) {
    const ServiceFailure failure = front.lastFailure();
    if (failure.kind != kind)
        return ::testing::AssertionFailure()
               << "the last failure is of kind " << int(failure.kind) << ", not " << int(kind);
    const QStringList expected{webServiceErrorText(failure)};
    if (lines != expected)
        return ::testing::AssertionFailure() << "the box says \"" << lines.join(u'|').toStdString()
                                             << "\", not \"" << expected.front().toStdString() << '"';
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
