#pragma once

#include "shell/controls/MessageBoxScript.h"
#include "testsupport/LoopbackFront.h"
#include "testsupport/Waiting.h"
#include "testsupport/Windows.h"
#include "workflows/association/TFormUploadAssociation.h"
#include "workflows/association/ThreadedAssociationServices.h"

#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Message boxes as MessageBoxScript answers them. The upload association window is shown for real
// when it opens modally, and `onUploadAssociation` then acts on it as a user would.
class AssociationPrompts : public MessageBoxScript {
public:
    bool answerModal(vcl::Form& form) override {
        if (auto* dialog = qobject_cast<TFormUploadAssociation*>(&form)) {
            ++associationShown;
            if (onUploadAssociation)
                QTimer::singleShot(0, dialog, [this, dialog] { onUploadAssociation(*dialog); });
            return false;
        }
        return MessageBoxScript::answerModal(form);
    }

    std::function<void(TFormUploadAssociation&)> onUploadAssociation;
    int associationShown = 0;
};

// The ways a user leaves a dialog without its OK: the Cancel button, Escape and the close box.
template <class Dialog> struct WayOut {
    const char* name;
    void (*act)(Dialog&);
};
template <class Dialog> std::vector<WayOut<Dialog>> waysOutWithoutOk() {
    return {{"cancel", [](Dialog& d) { QTest::mouseClick(d.ButtonCancel, Qt::LeftButton); }},
            {"escape", [](Dialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
            {"close box", [](Dialog& d) { testsupport::pressCloseBox(d); }}};
}

// The loopback service over HTTPS with the association data set, and the front the windows call
// through; the program's progress window.
class LoopbackAssociation : public testsupport::LoopbackFront<> {
public:
    // The service answers the operation only after the facade has stopped waiting, on the short
    // time-out of this row alone.
    void neverAnswer(const char* operation) {
        loop.giveUpOnAnswersSoon();
        loop.service.script(
            operation, analysis::Outcome(analysis::Outcome::Normal, analysis::Outcome::untilClientGivesUp),
            3);
        stalled_ = true;
    }
    // After neverAnswer: the stalled answers gone by and the facade's own time-outs again.
    void endStall() {
        if (!stalled_)
            return;
        stalled_ = false;
        ASSERT_TRUE(waitForFront());
        loop.service.clearScript();
        ASSERT_TRUE(testsupport::waitUntil([this] { return loop.service.inFlight() == 0; }));
        loop.api.setTimeoutsForTests(WSApi::defaultTimeout, WSApi::defaultUploadTimeout);
    }

protected:
    bool waitForFront() {
        return testsupport::waitUntil([this] { return !front.busy(); });
    }

    bool stalled_ = false;
    ThreadedAssociationServices services{front};
    AssociationPrompts prompts;
    vcl::ScopedPrompts answering{prompts};
};
