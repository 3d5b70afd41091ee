/*
 * Names a lock file per data folder, so separate state roots lock separately.
 */
#include "platform/core/SingleInstanceLock.h"

#include "platform/core/ProgramFolders.h"

QString SingleInstanceLock::defaultPath() {
    return programfolders::dataDir() + "/uploader.lock";
}
