/*
 * Checks what was typed in the account window and turns it into the account record to send.
 * validateAccountInput() comes first and stops at the first problem, naming a message and the
 * field to focus; editedAccount() does no checks of its own.
 */
#include "accounts/AccountInput.h"

#include "shell/common/TCommon.h"

namespace {

InputProblem problem(const char* messageId, AccountField focus) {
    return {QString::fromLatin1(messageId), focus};
}

std::optional<QString> present(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

std::optional<InputProblem> validateAccountInput(const AccountInput& input, const QString& currentPassword) {
    if (!input.email.isEmpty() && !TCommon::isValidEmail(input.email))
        return problem("form_account_text9", AccountField::Email);
    // A name made only of spaces counts as missing.
    if (input.userName.trimmed().isEmpty())
        return problem("form_account_text10", AccountField::UserName);
    // With both new password fields empty no change is wanted, and the old password isn't looked
    // at. Otherwise five characters are refused and six pass.
    if (!input.newPassword.isEmpty() || !input.newPasswordRepeat.isEmpty()) {
        if (input.newPassword != input.newPasswordRepeat)
            return problem("form_account_text11", AccountField::NewPassword);
        if (input.newPassword.size() < 6)
            return problem("form_account_text12", AccountField::NewPassword);
        if (input.oldPassword.isEmpty())
            return problem("form_account_text13", AccountField::OldPassword);
        if (input.oldPassword != currentPassword)
            return problem("form_account_text14", AccountField::OldPassword);
    }
    if (!input.timeZone)
        return problem("form_account_text15", AccountField::TimeZone);
    return std::nullopt;
}

// Starts from a full copy, so values the window doesn't edit go back unchanged. Without a selected
// zone the old one stays.
UserAccount editedAccount(const UserAccount& account, const AccountInput& input) {
    UserAccount edited = account;
    edited.firstName = present(input.firstName);
    edited.lastName = present(input.lastName);
    edited.email = present(input.email);
    if (input.timeZone)
        edited.timeZoneName = *input.timeZone;
    return edited;
}
