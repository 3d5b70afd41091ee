/*
 * Shows the configuration windows' message boxes as modal dialogs.
 */
#include "recorders/configuration/NewHartwatchConfMessages.h"

#include "shell/common/TextWithValue.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"

namespace hw2conf {

void showConnectionError(const QString& titleId) {
    showMessageBox(QStringLiteral("form_hartwatch_reader_text7"), titleId, DialogIcon::Warning, true);
}

void showRecorderGone(const QString& serial, const QString& titleId) {
    // Both strings are already localized because the serial goes into the text first, hence false
    // where showConnectionError passes identifiers with true.
    showMessageBox(textWithValue(localizedText("form_multi_config_tool_device_gone"), serial),
                   localizedText(titleId), DialogIcon::Warning, false);
}

bool confirm(const QString& messageId, const QString& titleId) {
    TFormHVMDialog box;
    box.setTitleId(titleId);
    box.setMessageId(messageId);
    box.setButtons(DialogButtons::YesNo);
    box.setIcon(DialogIcon::Question);
    box.showModal();
    // Any result other than mrYes counts as a refusal.
    return box.result == vcl::mrYes;
}

} // namespace hw2conf
