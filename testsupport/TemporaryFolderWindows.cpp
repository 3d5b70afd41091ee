/*
 * Makes a uniquely named folder in the system's temporary folder through Qt and removes it on
 * destruction.
 */
#include "testsupport/TemporaryFolder.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

TemporaryFolder::TemporaryFolder() {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zeredira-test-XXXXXX"));
    if (!folder.isValid())
        return;
    // Without this the local QTemporaryDir would delete the folder when the constructor returns.
    folder.setAutoRemove(false);
    path_ = folder.path().toStdString();
}

TemporaryFolder::~TemporaryFolder() {
    if (!path_.empty())
        QDir(QString::fromStdString(path_)).removeRecursively();
}

} // namespace testsupport
