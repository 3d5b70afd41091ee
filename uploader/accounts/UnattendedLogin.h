#pragma once

#include <QString>
#include <optional>

class TFormLogin;

// For runs of the real program without a person at the screen (its end-to-end tests): when
// ZEREDIRA_UNATTENDED_LOGIN holds "name:password", the login dialog, once shown, gets those texts
// typed in and OK pressed. A failed attempt writes "Login: " and the dialog's message to standard
// error and cancels the dialog; reportClosed writes "Login: logged in" after a complete login.
// The value "cancel" presses Cancel as soon as the dialog shows; reportClosed then writes
// "Login: cancelled".
class UnattendedLogin {
public:
    struct Credentials {
        QString userName;
        QString password;
        bool cancel = false;
    };
    // The credentials asked for, or nothing.
    static std::optional<Credentials> requested();

    // Drives the dialog's next showing with the credentials.
    static void drive(TFormLogin& dialog, const Credentials& credentials);
    // Called when the driven dialog has closed.
    static void reportClosed(const TFormLogin& dialog);
};
