#include "shell/common/FolderOwner.h"

#include "platform/core/ProgramFolders.h"

#include <QByteArray>
#include <QFile>

namespace folderowner {

namespace {

const QString recordName = QStringLiteral(".owner");
// Far more than any record holds; reading stops there.
constexpr qint64 recordLimit = 4096;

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
    if (!programfolders::createFolder(folder))
        return true;
    const QString path = folder + u'/' + recordName;
    {
        // Made only where there is none, so that of two people asking at once one wins.
        QFile record(path);
        if (record.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            record.write(recordOf(name, personId));
    }
    QFile record(path);
    return record.open(QIODevice::ReadOnly) && names(record.read(recordLimit), name, personId);
}

} // namespace folderowner
