/*
 * Polls the top-level windows on a timer and carries each showing of the login dialog through a
 * small state machine. A tick handles one stage: answering the dialog, following the attempt,
 * waiting for the dialog to close, or reporting the main window. After the last stage it waits for
 * the dialog again, so a later showing gets the same answer. A successful login is reported at
 * once and skips the closing stage, while a failed or cancelled one is kept in outcome_ until the
 * dialog is gone.
 */
#include "testsupport/uiscript/LoginDriver.h"

#include "testsupport/uiscript/Report.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

constexpr int followMs = 50;

QWidget* window(const QString& name) {
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (candidate->objectName() == name)
            return candidate;
    }
    return nullptr;
}

template <class Child> Child* child(QWidget& window, const char* name) {
    return window.findChild<Child*>(QLatin1String(name));
}

void click(QAbstractButton* button) {
    // Posted, so the tick sets its next stage before the click's handlers run.
    if (button)
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

void reportMainWindow() {
    QWidget* main = window(QStringLiteral("FormMain"));
    if (!main)
        return;
    const auto* user = child<QLabel>(*main, "LabelUsername");
    const auto* upload = child<QWidget>(*main, "ButtonUploadFile");
    // Visibility is asked relative to the main window, so the button counts as offered even while
    // that window itself is hidden.
    const bool offered = upload && upload->isVisibleTo(main) && upload->isEnabled();
    reportRawLine(QStringLiteral("Main window: user \"%1\", upload file %2")
                      .arg(user ? user->text() : QString(),
                           offered ? QStringLiteral("offered") : QStringLiteral("not offered")));
}

} // namespace

LoginDriver::LoginDriver(const QString& answer, QObject* parent) : QObject(parent) {
    cancel_ = answer == QLatin1String("cancel");
    userName_ = answer.section(u':', 0, 0);
    // Everything after the first colon is the password: "ann:a:b" gives user "ann" and password
    // "a:b".
    password_ = answer.section(u':', 1);
    connect(&timer_, &QTimer::timeout, this, &LoginDriver::tick);
    timer_.start(followMs);
}

void LoginDriver::tick() {
    QWidget* dialog = window(QStringLiteral("FormLogin"));
    switch (stage_) {
    case Stage::WaitingForDialog:
        if (dialog && dialog->isVisible())
            answerDialog(*dialog);
        return;
    case Stage::Attempting:
        if (dialog)
            followAttempt(*dialog);
        return;
    case Stage::Closing:
        // A dialog that has been destroyed counts as closed, as does one that is merely hidden.
        if (!dialog || !dialog->isVisible()) {
            reportRawLine(outcome_);
            stage_ = Stage::ReportingMainWindow;
        }
        return;
    case Stage::ReportingMainWindow:
        // One tick after the dialog closed: the main window has taken the login's outcome.
        reportMainWindow();
        stage_ = Stage::WaitingForDialog;
        return;
    }
}

void LoginDriver::answerDialog(QWidget& dialog) {
    if (cancel_) {
        outcome_ = QStringLiteral("Login: cancelled");
        click(child<QAbstractButton>(dialog, "ButtonCancel"));
        stage_ = Stage::Closing;
        return;
    }
    auto* name = child<QLineEdit>(dialog, "EditUsername");
    auto* password = child<QLineEdit>(dialog, "EditPassword");
    // The stage stays unchanged, so the next tick tries again.
    if (!name || !password)
        return;
    name->setText(userName_);
    password->setText(password_);
    click(child<QAbstractButton>(dialog, "ButtonOK"));
    stage_ = Stage::Attempting;
}

// A failed attempt leaves the dialog open with its controls enabled and a message.
void LoginDriver::followAttempt(QWidget& dialog) {
    if (!dialog.isVisible()) {
        reportRawLine(QStringLiteral("Login: logged in"));
        stage_ = Stage::ReportingMainWindow;
        return;
    }
    const auto* ok = child<QAbstractButton>(dialog, "ButtonOK");
    const auto* message = child<QLabel>(dialog, "LabelMessage");
    // While the button is disabled or the message empty, the attempt counts as still running.
    if (!ok || !ok->isEnabled() || !message || message->text().isEmpty())
        return;
    outcome_ = QStringLiteral("Login: ") + message->text();
    click(child<QAbstractButton>(dialog, "ButtonCancel"));
    stage_ = Stage::Closing;
}
