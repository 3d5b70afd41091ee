/*
 * Creates the account windows with a common owner and deletes them in the reverse order, keeping
 * their global pointers in step.
 */
#include "accounts/AccountWindows.h"

#include "accounts/TFormAccountInfo.h"
#include "accounts/TFormLogin.h"
#include "accounts/TFormResendCreds.h"
#include "accounts/TFormSelectDate.h"
#include "accounts/TFormTimeZoneSelection.h"

namespace {

// Takes the pointer by reference so that the global itself becomes null; a repeated call then
// deletes nothing.
template <class Form> void destroy(Form*& window) {
    delete window;
    window = nullptr;
}

} // namespace

void createAccountWindows(QWidget* owner) {
    FormLogin = new TFormLogin(owner);
    FormSelectDate = new TFormSelectDate(owner);
    FormTimeZoneSelection = new TFormTimeZoneSelection(owner);
    FormAccountInfo = new TFormAccountInfo(owner);
    FormResendCreds = new TFormResendCreds(owner);
}

void destroyAccountWindows() {
    destroy(FormResendCreds);
    destroy(FormAccountInfo);
    destroy(FormTimeZoneSelection);
    destroy(FormSelectDate);
    destroy(FormLogin);
}
