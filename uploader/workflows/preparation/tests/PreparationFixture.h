#pragma once

#include "accounts/people/TFormProjectGroupPreparation.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/controls/TFormHVMDialog.h"
#include "testsupport/LoopbackFront.h"
#include "testsupport/QStringPrinting.h"
#include "testsupport/Waiting.h"
#include "workflows/preparation/TFormPrepareDevices.h"
#include "workflows/preparation/ThreadedPreparationServices.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Message boxes as MessageBoxScript answers them; `beforeAnswer` runs as each box is answered,
// with the box's number (from 0), so a test can change the world while the user reads.
class PreparationPrompts : public MessageBoxScript {
public:
    bool answerModal(vcl::Form& form) override {
        if (auto* continuation = qobject_cast<TFormProjectGroupPreparation*>(&form)) {
            continuations.push_back({continuation->preparedCount, continuation->groupSize});
            continuation->result =
                groupAnswers.empty() ? TFormProjectGroupPreparation::CloseResult : groupAnswers.front();
            if (!groupAnswers.empty())
                groupAnswers.erase(groupAnswers.begin());
            return true;
        }
        if (auto* chooser = qobject_cast<TFormPrepareDevices*>(&form)) {
            chooser->result = 2;
            if (!choices.empty()) {
                const Choice choice = choices.front();
                choices.erase(choices.begin());
                chooser->result = 1;
                chooser->selectedAssessmentId = choice.assessmentId;
                chooser->selectedMeasurementsFrom = TDateTime::encode(2026, 1, 1);
                chooser->selectedPersonText = choice.person;
                chooser->selectedGroupName = choice.group;
            }
            return true;
        }
        const auto number = int(shown().size());
        if (qobject_cast<TFormHVMDialog*>(&form) && beforeAnswer)
            beforeAnswer(number);
        return MessageBoxScript::answerModal(form);
    }

    std::function<void(int)> beforeAnswer;
    // What the chooser hands back, in order (cancelled when none is left).
    struct Choice {
        std::int64_t assessmentId;
        QString person;
        QString group;
    };
    std::vector<Choice> choices;
    // The group continuation's answers in order (Close when none is left), and what it showed.
    std::vector<int> groupAnswers;
    std::vector<std::pair<int, int>> continuations; // prepared count, group size
};

// The loopback analysis service over HTTPS with persons, assessments and reservations, and the
// front the preparation windows call through; the program's progress window.
class LoopbackPreparation : public testsupport::LoopbackFront<> {
protected:
    // Group 500 "Nordic Runners" of three: member 31 already holds a recorder, members 32 and 33
    // do not; group 600 "Swimmers" of two without any assessment.
    void addProjectGroups() {
        loop.service.withData([](analysis::ServiceData& data) {
            analysis::GroupAssessment group;
            group.groupAssessmentId = 500;
            group.name = "Nordic Runners";
            group.size = 3;
            data.groupAssessments.push_back(group);
            analysis::GroupAssessment empty;
            empty.groupAssessmentId = 600;
            empty.name = "Swimmers";
            empty.size = 2;
            data.groupAssessments.push_back(empty);
            for (auto [id, user] : {std::pair{501, 31}, {502, 32}, {503, 33}}) {
                analysis::Assessment a;
                a.assessmentId = id;
                a.userId = user;
                a.groupAssessmentId = 500;
                a.status = "None";
                a.measurementsFrom = 1767225600000;
                if (id == 501)
                    a.deviceName = "HW0000000070";
                data.assessments.push_back(a);
            }
        });
    }

    analysis::ServiceData data() {
        analysis::ServiceData copy;
        loop.service.withData([&](analysis::ServiceData& d) { copy = d; });
        return copy;
    }

    ThreadedPreparationServices services{front};
    PreparationPrompts prompts;
    vcl::ScopedPrompts answering{prompts};
};
