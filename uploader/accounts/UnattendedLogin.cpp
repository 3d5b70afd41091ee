/*
 * Operates the login dialog through its own edits and buttons. A posted task fills in and submits
 * the dialog, then a repeating timer waits for the attempt to end. The timer reports a failed
 * attempt, while reportClosed reports a login or a requested cancel.
 */
#include "accounts/UnattendedLogin.h"

#include "accounts/TFormLogin.h"
#include "platform/vcl/UiThread.h"
#include "shell/controls/LocalizedControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <cstdio>

namespace {

// Milliseconds, both for the delay before driving and between two looks at the attempt.
constexpr int pollMs = 50;

void report(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

// Waits for the attempt to end, then reports it.
void awaitOutcome(QPointer<TFormLogin> dialog) {
    QTimer::singleShot(pollMs, [dialog] {
        // The QPointer turns null if the dialog is destroyed while the timer is pending.
        if (!dialog)
            return;
        if (dialog->attemptRunning()) {
            awaitOutcome(dialog);
            return;
        }
        // Nothing is written here, because reportClosed reports the success.
        if (dialog->loggedIn())
            return;
        report(QStringLiteral("Login: ") + dialog->LabelMessage->text());
        dialog->ButtonCancel->click();
    });
}

} // namespace

void UnattendedLogin::reportClosed(const TFormLogin& dialog) {
    if (dialog.loggedIn())
        report(QStringLiteral("Login: logged in"));
    else if (const auto asked = requested(); asked && asked->cancel)
        report(QStringLiteral("Login: cancelled"));
}

std::optional<UnattendedLogin::Credentials> UnattendedLogin::requested() {
    const QString value = qEnvironmentVariable("ZEREDIRA_UNATTENDED_LOGIN");
    if (value == QLatin1String("cancel"))
        return Credentials{{}, {}, true};
    // Only the first colon separates, so "ann:a:b" gives the name "ann" and the password "a:b".
    const qsizetype colon = value.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    return Credentials{value.left(colon), value.mid(colon + 1)};
}

void UnattendedLogin::drive(TFormLogin& dialog, const Credentials& credentials) {
    QPointer<TFormLogin> target(&dialog);
    vcl::postToUiThread(
        [target, credentials] {
            // A dialog that is gone or not showing by now is left alone, without a retry.
            if (!target || !target->isVisible())
                return;
            if (credentials.cancel) {
                target->ButtonCancel->click();
                return;
            }
            target->EditUsername->setText(credentials.userName);
            target->EditPassword->setText(credentials.password);
            target->ButtonOK->click();
            awaitOutcome(target);
        },
        &dialog, pollMs);
}
