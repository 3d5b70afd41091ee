#pragma once

#include "accounts/TFormTimeZoneSelection.h"
#include "shell/controls/MessageBoxScript.h"
#include "testsupport/Languages.h"
#include "testsupport/Windows.h"

#include <QComboBox>
#include <optional>

// Message boxes as MessageBoxScript answers them; the time-zone dialog picks `zoneIndex` and
// presses OK, or is cancelled when it has none.
class AccountPrompts : public MessageBoxScript {
public:
    bool answerModal(vcl::Form& form) override {
        if (auto* zones = qobject_cast<TFormTimeZoneSelection*>(&form)) {
            zones->result = 2;
            QStringList names;
            for (int i = 0; i < zones->ComboBoxTimeZone->count(); ++i)
                names << zones->ComboBoxTimeZone->itemText(i);
            offeredZones.push_back(names);
            if (zoneIndex) {
                zones->ComboBoxTimeZone->setCurrentIndex(*zoneIndex);
                zones->result = 1;
            }
            return true;
        }
        return MessageBoxScript::answerModal(form);
    }

    std::optional<int> zoneIndex;
    std::vector<QStringList> offeredZones;
};
