/*
 * Splits the path from the save dialog into folder and file-name prefix, and has filenames judge
 * whether the prefix can be used.
 */
#include "workflows/single/SaveTarget.h"

#include "shell/common/FileNames.h"

#include <QFileInfo>

namespace singleflows {

SaveTarget saveTarget(const QString& chosenPath) {
    const QFileInfo chosen(chosenPath);
    QString name = chosen.fileName();
    // Without a backslash, lastIndexOf gives -1 and mid(0) keeps the whole name.
    name = name.mid(name.lastIndexOf(u'\\') + 1);
    return {chosen.absolutePath(), name};
}

bool namesFilesAsTyped(const SaveTarget& target) {
    return target.prefix.isEmpty() || filenames::faultOfPrefix(target.prefix) == filenames::NameFault::None;
}

} // namespace singleflows
