#pragma once

#include "platform/vcl/ProgramEnd.h"
#include "platform/vcl/UiThread.h"
#include "testsupport/Waiting.h"

#include <QCoreApplication>
#include <QObject>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

// Brings the program's end request as a termination signal does, at a chosen moment: posted to
// the user-interface thread (dropped when context goes first), it waits until `happened` holds
// with the event loop running, runs `atTheRequest`, then requests the end and ends every event
// loop. The request lasts for the rest of the process.
inline void requestEndOnce(QObject& context, std::function<bool()> happened,
                           std::function<void()> atTheRequest = {}) {
    vcl::postToUiThread(
        [happened = std::move(happened), atTheRequest = std::move(atTheRequest)] {
            ASSERT_TRUE(waitUntil(happened));
            if (atTheRequest)
                atTheRequest();
            vcl::requestProgramEnd();
            QCoreApplication::exit(0);
        },
        &context);
}

} // namespace testsupport
