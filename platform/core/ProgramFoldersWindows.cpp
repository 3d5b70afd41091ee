#include "platform/core/ProgramFolders.h"

#include <QDir>
#include <QFileInfo>
#include <vector>
#include <windows.h>

namespace programfolders {

namespace {

constexpr qsizetype longestPath = MAX_PATH;

} // namespace

QString programDir() {
    std::vector<wchar_t> name(32768);
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
    const QString file = QDir::fromNativeSeparators(QString::fromWCharArray(name.data(), qsizetype(length)));
    return withoutTrailingSeparator(QFileInfo(file).absolutePath());
}

// Data\ beside the program, as an installation made for its users leaves it writable.
QString stateRoot() {
    const QString home = qEnvironmentVariable("ZEREDIRA_HOME");
    if (!home.isEmpty())
        return withoutTrailingSeparator(QDir::fromNativeSeparators(home));
    return programDir();
}

QString defaultFilesRoot() {
    const QString program = programDir();
    const qsizetype rootEnd = program.indexOf(u'/');
    return (rootEnd < 0 ? program : program.left(rootEnd)) + QStringLiteral("/Havelmoor Files");
}

// The user's temp folder when the system names one short enough for a path below it, else the
// program folder.
QStringList detail::temporaryBases() {
    const QString temp = QDir::tempPath();
    if (!temp.isEmpty() && temp.size() < longestPath)
        return {temp, programDir()};
    return {programDir()};
}

} // namespace programfolders
