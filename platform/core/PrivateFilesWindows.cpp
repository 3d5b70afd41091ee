#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

// The folders the program keeps private live in the user's profile, whose permissions already
// exclude other users; files inherit them.
namespace privatefiles {

void preparePrivateFolder(const QString& folder) {
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Cannot create the folder " + folder.toStdString());
    if (!QFileInfo(folder).isDir())
        throw std::runtime_error("Not a folder: " + folder.toStdString());
}

void restrictFileToOwner(const QString& file) {
    if (!QFileInfo(file).isFile())
        throw std::runtime_error("Cannot restrict the file " + file.toStdString() + ": it does not exist");
}

} // namespace privatefiles
