#pragma once

#include <QString>
#include <optional>

class TFormLogin;

// For runs of the real program without a person at the screen (its end-to-end tests): when
// ZEREDIRA_UNATTENDED_LOGIN holds "name:password", the login dialog, once shown, gets those texts
// typed in and OK pressed. When the attempt has ended, its outcome goes to standard error
// ("Login: logged in", or "Login: " and the dialog's message, after which the dialog is cancelled).
class UnattendedLogin {
public:
    struct Credentials {
        QString userName;
        QString password;
    };
    // The credentials asked for, or nothing.
    static std::optional<Credentials> requested();

    // Drives the dialog's next showing with the credentials.
    static void drive(TFormLogin& dialog, const Credentials& credentials);
};
