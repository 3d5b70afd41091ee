#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <utility>
#include <vector>

namespace testsupport {

// A temporary installation of the desktop program (its manifest and an empty options database)
// and the real program binary started over it with the test UI script loaded (uiscript/): message
// boxes are answered with their presets and echoed to standard error, windows are offscreen.
class ProgramInstallation {
public:
    using Environment = std::vector<std::pair<QString, QString>>;

    explicit ProgramInstallation(QString programBinary);

    QString manifest() const { return manifest_; }
    QString database() const;
    QString filePath(const QString& relative) const { return home_.filePath(relative); }

    // Sets the program up to start over this installation, in an English system (LC_ALL
    // C.UTF-8); extra variables are added or replace the installation's own (ZEREDIRA_MANIFEST
    // names another manifest, LC_ALL another system language).
    void prepare(QProcess& program, const Environment& extra = {}) const;

    // Reads the program's standard error into seen until it holds the text or the program ends.
    static bool waitForError(QProcess& program, const QString& text, QByteArray& seen);

    // The variables that load the test UI script plugin found below pluginRoot into the program:
    // it reports the windows the program shows and the message boxes, answers the boxes with
    // their presets, and reports the files open at the program's end (see uiscript/).
    static Environment uiDriving(const QString& pluginRoot = uiScriptPluginRoot());
    // The folder below which Qt finds the plugin ("generic/<file>").
    static QString uiScriptPluginRoot();
    // Copies the plugin below the folder, for a program that cannot see the build tree; returns
    // the folder, or an empty text when the copy failed.
    static QString copyUiScriptPlugin(const QString& folder);
    // The script's steps (uiscript/UiScript.h), added to the installation's own variables.
    static Environment uiScript(const QString& steps);
    // The login dialog's answer: "cancel" or "name:password" (uiscript/LoginDriver.h).
    static Environment login(const QString& answer);
    // The script's line for the files open at the program's end, after its shutdown.
    static QString openAtTheEndLine();
    // The script's line for the destruction of static objects, which an end by std::_Exit skips.
    static QString staticObjectsDestroyedLine();
    // The script's line for a window that has become visible.
    static QString shownLine(const QString& windowName);

private:
    QString programBinary_;
    QTemporaryDir home_;
    QString manifest_;
};

} // namespace testsupport
