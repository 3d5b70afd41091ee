#pragma once

#include "accounts/TFormSelectDate.h"
#include "accounts/people/TFormAddHealthUser.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "testsupport/Waiting.h"

#include <QCalendarWidget>
#include <QDate>
#include <QTest>
#include <functional>
#include <optional>

// Message boxes as MessageBoxScript answers them; the date dialog picks `birthDate` (or is
// cancelled without one); the add-person dialog is filled by `fillNewPerson` and confirmed, and
// the answer waits until it has closed.
class PeoplePrompts : public MessageBoxScript {
public:
    bool answerModal(vcl::Form& form) override {
        if (auto* date = qobject_cast<TFormSelectDate*>(&form)) {
            ++dateDialogs;
            date->result = 2;
            if (birthDate) {
                date->TheCalendar->setSelectedDate(*birthDate);
                date->result = 1;
            }
            return true;
        }
        if (auto* add = qobject_cast<TFormAddHealthUser*>(&form); add && fillNewPerson) {
            add->show();
            fillNewPerson(*add);
            QTest::mouseClick(add->HVMButtonOK, Qt::LeftButton);
            testsupport::waitUntil([add] { return !add->isVisible(); });
            return true;
        }
        return MessageBoxScript::answerModal(form);
    }

    std::optional<QDate> birthDate;
    int dateDialogs = 0;
    std::function<void(TFormAddHealthUser&)> fillNewPerson;
};
