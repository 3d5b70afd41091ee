#pragma once

#include "webservice/ServerRecords.h"

#include <QString>
#include <optional>

// What the account window's fields hold when OK is pressed.
struct AccountInput {
    QString firstName;
    QString lastName;
    QString email;
    QString userName;
    QString oldPassword;
    QString newPassword;
    QString newPasswordRepeat;
    std::optional<QString> timeZone; // none when no zone is selected
};

enum class AccountField {
    FirstName,
    LastName,
    Email,
    UserName,
    OldPassword,
    NewPassword,
    NewPasswordRepeat,
    TimeZone
};

struct InputProblem {
    QString messageId;
    AccountField focus;
    friend bool operator==(const InputProblem&, const InputProblem&) = default;
};

// The first problem of the input in the window's order of checks; none when it may be sent.
// currentPassword is the password of the running session.
std::optional<InputProblem> validateAccountInput(const AccountInput& input, const QString& currentPassword);

// A copy of the account with the edited names, e-mail and zone; an empty field leaves its value
// absent, so it is not sent.
UserAccount editedAccount(const UserAccount& account, const AccountInput& input);
