#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// Answers the program's login dialog at each showing, by the controls' names: with "cancel" it
// presses Cancel, with "name:password" it types both and presses OK. On standard error it writes
// "Login: logged in" when the dialog closes after OK, "Login: <the dialog's message>" when the
// attempt fails (then it presses Cancel), "Login: cancelled" when it cancelled, and then what the
// main window shows: "Main window: user "<name>", upload file offered|not offered".
class LoginDriver : public QObject {
    Q_OBJECT

public:
    explicit LoginDriver(const QString& answer, QObject* parent = nullptr);

private:
    enum class Stage { WaitingForDialog, Attempting, Closing, ReportingMainWindow };

    void tick();
    void answerDialog(QWidget& dialog);
    void followAttempt(QWidget& dialog);

    QString userName_;
    QString password_;
    bool cancel_ = false;
    Stage stage_ = Stage::WaitingForDialog;
    QString outcome_;
    QTimer timer_;
};
