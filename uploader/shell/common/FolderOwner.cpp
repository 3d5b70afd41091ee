#include "shell/common/FolderOwner.h"

#include "platform/core/ProgramFolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace folderowner {

namespace {

const QString recordName = QStringLiteral(".owner");
// Far more than any record holds; reading stops there.
constexpr qint64 recordLimit = 4096;

enum class Folder {
    Made,    // by this call
    Found,   // there before
    Missing, // cannot be made: a file holds its name or a parent's
};

Folder make(const QString& folder) {
    if (!QFileInfo(folder).isDir()) {
        if (!programfolders::createFolder(QFileInfo(folder).path()))
            return Folder::Missing;
        // Fails when the folder is there already, made by someone asking at the same time.
        if (QDir().mkdir(folder))
            return Folder::Made;
    }
    return QFileInfo(folder).isDir() ? Folder::Found : Folder::Missing;
}

// Where names compare without case the folder may be listed under the spelling it was made with.
bool isListedUnderItsName(const QString& folder) {
    const QFileInfo info(folder);
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    return info.dir().entryList(all).contains(info.fileName(), Qt::CaseSensitive);
}

QByteArray recordOf(const QString& name, std::int64_t personId) {
    return QByteArray::number(qint64(personId)) + '\n' + name.toUtf8();
}

bool names(const QByteArray& record, const QString& name, std::int64_t personId) {
    if (personId == 0)
        return record == recordOf(name, personId);
    return record.left(record.indexOf('\n')) == QByteArray::number(qint64(personId));
}

} // namespace

bool claim(const QString& folder, const QString& name, std::int64_t personId) {
    const Folder state = make(folder);
    if (state == Folder::Missing || (state == Folder::Found && !isListedUnderItsName(folder)))
        return false;
    const QString path = folder + u'/' + recordName;
    // A folder found without a record was made before records were kept (or by someone asking at
    // the same time): only the person of exactly its name may take it.
    if (state == Folder::Made || QFileInfo(folder).fileName() == name) {
        // Made only where there is none, so that of two people asking at once one wins.
        QFile record(path);
        if (record.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            record.write(recordOf(name, personId));
    }
    QFile record(path);
    return record.open(QIODevice::ReadOnly) && names(record.read(recordLimit), name, personId);
}

} // namespace folderowner
