/*
 * Starts this test program again as a child through QProcess and judges the run by its exit code
 * and its JSON report. The child gets a filtered copy of the parent's environment and writes the
 * report into a temporary folder that lives as long as the call. Paths that GoogleTest opens
 * itself are passed in their short form.
 */
#include "testsupport/ChildProcess.h"
#include "testsupport/ChildProgramWindows.h"
#include "testsupport/ChildTestReport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <vector>
#include <windows.h>

namespace testsupport {

QString thisTestProgram() {
    // Room for the longest path Windows allows, so the name is not cut off.
    std::vector<wchar_t> name(32768);
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
    return QString::fromWCharArray(name.data(), qsizetype(length));
}

QProcessEnvironment childEnvironment(const ChildVariables& variables) {
    const QProcessEnvironment parent = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment;
    for (const QString& name : parent.keys()) {
        // The equals sign is added because choosesParentsRun() matches whole entries, not bare
        // names.
        if (!choosesParentsRun((name + u'=').toStdString()))
            environment.insert(name, parent.value(name));
    }
    // Inserted last, so a given variable replaces an inherited one of the same name.
    for (const auto& [name, value] : variables)
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    return environment;
}

namespace {

// GoogleTest opens its report through the C library's 8-bit names (the ANSI code page): the
// folder's short form keeps a temporary folder named outside the code page within it.
QString shortForm(const QString& folder) {
    const std::wstring path = QDir::toNativeSeparators(folder).toStdWString();
    std::vector<wchar_t> name(32768);
    const DWORD length = GetShortPathNameW(path.c_str(), name.data(), DWORD(name.size()));
    // The call returns 0 on failure and the needed size when the buffer is too small; both fall
    // back to the long form.
    return length > 0 && length < name.size() ? QString::fromWCharArray(name.data(), qsizetype(length))
                                              : QDir::toNativeSeparators(folder);
}

// An unreadable report counts as no test run, which runTestInChild() turns into -1.
int testsCompletedInFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? testsCompletedInReport(file.readAll().toStdString()) : 0;
}

} // namespace

DeathTestTempFolder::DeathTestTempFolder() {
    // Taken once before either variable changes, so both get the same folder.
    const std::string folder = shortForm(QDir::tempPath()).toStdString();
    for (const char* name : {"TEMP", "TMP"})
        variables_.push_back(std::make_unique<EnvScope>(name, folder));
}

DeathTestTempFolder::~DeathTestTempFolder() = default;

int runTestInChild(const std::string& filter, const ChildVariables& env) {
    const QTemporaryDir folder;
    if (!folder.isValid())
        return -1;
    const std::string report = (shortForm(folder.path()) + QStringLiteral("\\report.json")).toStdString();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setProcessEnvironment(childEnvironment(env));
    child.start(thisTestProgram(),
                {QString::fromLatin1(alsoRunDisabledArgument), QString::fromStdString(filterArgument(filter)),
                 QString::fromStdString(reportArgument(report))});
    // Waits without a time limit. A crash, a failed start and a run without a completed test all
    // give -1.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        testsCompletedInFile(folder.filePath(QStringLiteral("report.json"))) == 0)
        return -1;
    return child.exitCode();
}

} // namespace testsupport
