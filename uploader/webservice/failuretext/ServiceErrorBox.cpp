/*
 * Hands the wording to webServiceErrorText and the display to the shared message box, so this
 * function only joins the two.
 */
#include "webservice/failuretext/ServiceErrorBox.h"

#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/failuretext/ServiceFailureText.h"

void showWebServiceErrorBox(const ServiceFailure& failure) {
    showMessageBox(webServiceErrorText(failure), localizedText("form_main_message_title"), DialogIcon::Error,
                   false);
}
