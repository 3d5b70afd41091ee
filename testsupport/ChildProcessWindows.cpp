#include "testsupport/ChildProcess.h"
#include "testsupport/ChildProgramWindows.h"
#include "testsupport/ChildTestReport.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <vector>
#include <windows.h>

namespace testsupport {

QString thisTestProgram() {
    std::vector<wchar_t> name(32768);
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
    return QString::fromWCharArray(name.data(), qsizetype(length));
}

QProcessEnvironment childEnvironment(const ChildVariables& variables) {
    const QProcessEnvironment parent = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment;
    for (const QString& name : parent.keys()) {
        if (!choosesParentsRun((name + u'=').toStdString()))
            environment.insert(name, parent.value(name));
    }
    for (const auto& [name, value] : variables)
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    return environment;
}

int runTestInChild(const std::string& filter, const ChildVariables& env) {
    const QTemporaryDir folder;
    if (!folder.isValid())
        return -1;
    const std::string report =
        QDir::toNativeSeparators(folder.filePath(QStringLiteral("report.json"))).toStdString();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setProcessEnvironment(childEnvironment(env));
    child.start(thisTestProgram(),
                {QString::fromLatin1(alsoRunDisabledArgument), QString::fromStdString(filterArgument(filter)),
                 QString::fromStdString(reportArgument(report))});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        testsCompletedIn(report) == 0)
        return -1;
    return child.exitCode();
}

} // namespace testsupport
