/*
 * Asks the user to pick one name from a list of time zones. The caller fills the list with
 * setTimeZoneNames, shows the form, and reads the selection if result is 1. OK is refused until a
 * zone is chosen, so a confirmed dialog comes with a selected entry.
 */
#include "accounts/TFormTimeZoneSelection.h"

#include "accounts/FormTexts.h"
#include "platform/vcl/ControlGrowth.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QComboBox>

TFormTimeZoneSelection* FormTimeZoneSelection = nullptr;

TFormTimeZoneSelection::TFormTimeZoneSelection(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("FormTimeZoneSelection"));
    setClientSize(277, 102);

    LabelInfo = new THVMLabel(this, QStringLiteral("form_time_zone_text2"));
    LabelInfo->setGeometry(8, 8, 261, 17);
    LabelTimeZone = new THVMLabel(this, QStringLiteral("form_time_zone_text3"));
    LabelTimeZone->setGeometry(8, 39, 80, 17);
    ComboBoxTimeZone = new QComboBox(this);
    ComboBoxTimeZone->setObjectName(QStringLiteral("ComboBoxTimeZone"));
    ComboBoxTimeZone->setGeometry(90, 36, 179, 22);

    ButtonOK = new THVMButton(this, QStringLiteral("gen_button_ok"));
    ButtonOK->setGeometry(113, 69, 75, 25);
    ButtonOK->setDefault(true);
    ButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };
    ButtonCancel = new THVMButton(this, QStringLiteral("gen_button_cancel"));
    ButtonCancel->setGeometry(194, 69, 75, 25);
    ButtonCancel->OnClick = [this](QObject*) { ButtonCancelClick(); };
    setCancelButton(ButtonCancel);
}

void TFormTimeZoneSelection::setTimeZoneNames(const std::vector<QString>& names) {
    ComboBoxTimeZone->clear();
    for (const QString& name : names)
        ComboBoxTimeZone->addItem(name);
    // Adding the first item to an empty combo box selects it. Removing that selection forces a
    // deliberate choice; otherwise OK would accept the first zone unseen.
    ComboBoxTimeZone->setCurrentIndex(-1);
    // The designed width is the smallest; every zone name reads whole.
    vcl::growToShowAllEntries(*ComboBoxTimeZone);
}

// With nothing selected this is an empty string, so result has to be checked first.
QString TFormTimeZoneSelection::getSelectedTimeZone() const {
    return ComboBoxTimeZone->currentText();
}

void TFormTimeZoneSelection::FormShow() {
    setWindowTitle(localizedText(QStringLiteral("form_time_zone_text1")));
    refreshCaptions(this);
    // Set at each showing, so closing without a valid OK leaves 2 even after an earlier confirmed
    // use.
    result = 2;
    centerOnScreen();
}

void TFormTimeZoneSelection::ButtonOKClick() {
    // An index of -1 means no choice yet: the user gets the prompt as a message and the dialog
    // stays open with result still 2.
    if (ComboBoxTimeZone->currentIndex() < 0) {
        showMessageBox(QStringLiteral("form_time_zone_text2"), QStringLiteral("form_time_zone_text1"),
                       DialogIcon::Information, true);
        return;
    }
    result = 1;
    close();
}

void TFormTimeZoneSelection::ButtonCancelClick() {
    close();
}
