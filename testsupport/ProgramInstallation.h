#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <utility>
#include <vector>

namespace testsupport {

// A temporary installation of the desktop program (its manifest and an empty options database)
// and the real program binary started over it unattended: message boxes are answered with their
// presets and echoed to standard error, windows are offscreen.
class ProgramInstallation {
public:
    using Environment = std::vector<std::pair<QString, QString>>;

    explicit ProgramInstallation(QString programBinary);

    QString manifest() const { return manifest_; }
    QString database() const;
    QString filePath(const QString& relative) const { return home_.filePath(relative); }

    // Sets the program up to start over this installation; extra variables are added or replace
    // the installation's own (ZEREDIRA_MANIFEST names another manifest).
    void prepare(QProcess& program, const Environment& extra = {}) const;

    // Reads the program's standard error into seen until it holds the text or the program ends.
    static bool waitForError(QProcess& program, const QString& text, QByteArray& seen);

    // The variables that load the test UI script into the program with these steps (see
    // uiscript/UiScript.h); the program then reports the windows it shows. Build the
    // zeredira_uiscript target with the test.
    static Environment uiScript(const QString& steps = QString());
    // The script's line for a window that has become visible.
    static QString shownLine(const QString& windowName);

private:
    QString programBinary_;
    QTemporaryDir home_;
    QString manifest_;
};

} // namespace testsupport
