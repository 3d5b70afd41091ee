/*
 * Lays out a temporary home with a manifest and an options database, and sets up a QProcess to run
 * the given binary over it. The constructor makes the files, prepare() must be called before the
 * caller starts the process, and waitForError() then follows its standard error. The static
 * methods supply environment variables to pass as extras and the exact lines to wait for. The home
 * is deleted with the object, so the object has to outlive the program.
 */
#include "testsupport/ProgramInstallation.h"

#include "platform/core/InstallManifest.h"
#include "shell/options/OptionsDatabase.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {

// manifest_ is formed from home_, which works because home_ is declared before it and so is
// constructed first.
ProgramInstallation::ProgramInstallation(QString programBinary)
    : programBinary_(std::move(programBinary)), manifest_(home_.filePath(QStringLiteral("install.ini"))) {
    EXPECT_TRUE(home_.isValid());
    EXPECT_TRUE((InstallManifest{home_.path(), QStringLiteral("3.1.2.0")}.write(manifest_)));
    createOptionsDatabase(database());
}

QString ProgramInstallation::database() const {
    return home_.filePath(QStringLiteral("Data/havelmoor.ib"));
}

void ProgramInstallation::prepare(QProcess& program, const Environment& extra) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZEREDIRA_HOME"), home_.path());
    environment.insert(QStringLiteral("ZEREDIRA_MANIFEST"), manifest_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program speaks the system's language until it reads the stored one: English here.
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.remove(QStringLiteral("LC_MESSAGES"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // A later insert replaces an earlier value, so the order sets the precedence: extra wins over
    // uiDriving(), which wins over the system's environment.
    for (const auto& [name, value] : uiDriving())
        environment.insert(name, value);
    for (const auto& [name, value] : extra)
        environment.insert(name, value);
    program.setProcessEnvironment(environment);
    program.setProgram(programBinary_);
    // waitForReadyRead() answers for the current read channel only, so waitForError() depends on
    // this choice.
    program.setReadChannel(QProcess::StandardError);
}

// Text already in seen counts, so a match there returns without waiting, and text split over two
// reads is still found. The limit of 60 seconds applies to each wait for more output, not to the
// whole call.
bool ProgramInstallation::waitForError(QProcess& program, const QString& text, QByteArray& seen) {
    while (!seen.contains(text.toUtf8())) {
        if (!program.waitForReadyRead(60000))
            return false;
        seen += program.readAllStandardError();
    }
    return true;
}

ProgramInstallation::Environment ProgramInstallation::uiDriving(const QString& pluginRoot) {
    return {{QStringLiteral("QT_PLUGIN_PATH"), pluginRoot},
            {QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("zeredirauiscript")},
            {QStringLiteral("ZEREDIRA_UI_SCRIPT_BOXES"), QStringLiteral("answer")}};
}

QString ProgramInstallation::uiScriptPluginRoot() {
    return QStringLiteral(ZEREDIRA_UI_SCRIPT_PLUGIN_PATH);
}

QString ProgramInstallation::copyUiScriptPlugin(const QString& folder) {
    const QDir built(uiScriptPluginRoot() + QStringLiteral("/generic"));
    const QString target = folder + QStringLiteral("/generic");
    if (!QDir().mkpath(target))
        return {};
    for (const QString& file : built.entryList(QDir::Files)) {
        // QFile::copy() does not overwrite, so a folder that already holds the plugin gives the
        // empty result.
        if (!QFile::copy(built.filePath(file), target + u'/' + file))
            return {};
    }
    return folder;
}

ProgramInstallation::Environment ProgramInstallation::uiScript(const QString& steps) {
    return {{QStringLiteral("ZEREDIRA_UI_SCRIPT"), steps}};
}

ProgramInstallation::Environment ProgramInstallation::login(const QString& answer) {
    return {{QStringLiteral("ZEREDIRA_UI_SCRIPT_LOGIN"), answer}};
}

QString ProgramInstallation::openAtTheEndLine() {
    return QStringLiteral("ui-script: open at the end: ");
}

QString ProgramInstallation::staticObjectsDestroyedLine() {
    return QStringLiteral("ui-script: static objects destroyed");
}

QString ProgramInstallation::shownLine(const QString& windowName) {
    // The line end is part of the match: a wait for "Main" is not met by "MainWindow".
    return QStringLiteral("ui-script: shown ") + windowName + u'\n';
}

} // namespace testsupport
