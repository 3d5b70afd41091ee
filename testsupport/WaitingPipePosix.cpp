/*
 * Makes the FIFO with mkfifo and records its path only on success, so the destructor never unlinks
 * a file it did not make.
 */
#include "testsupport/WaitingPipe.h"

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

WaitingPipe::WaitingPipe(const QString& folder) {
    const QString path = folder + QStringLiteral("/waiting-pipe");
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
        path_ = path;
}

WaitingPipe::~WaitingPipe() {
    if (!path_.isEmpty())
        ::unlink(QFile::encodeName(path_).constData());
}

} // namespace testsupport
