/*
 * Creates the database file, its table and its permissions as one step: a failure after the file
 * was created detaches and removes it before the error is passed on.
 */
#include "OptionsDatabase.h"

#include "platform/core/PrivateFiles.h"
#include "shell/options/OptionsEngine.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

void createOptionsDatabase(const QString& path) {
    createOptionsDatabase(path, *newOptionsConnection());
}

void createOptionsDatabase(const QString& path, sqldb::Connection& connection) {
    const QFileInfo file(path);
    const QString absolute = file.absoluteFilePath();
    privatefiles::preparePrivateFolder(file.absolutePath());
    // isSymLink also catches a dangling link, for which exists() is false.
    if (file.exists() || file.isSymLink())
        throw std::runtime_error("The options database " + absolute.toStdString() + " already exists");

    connection.create(absolute.toStdString());
    try {
        for (const std::string& statement : connection.optionsTableSql().creation)
            connection.execute(statement);
        connection.detach();
        privatefiles::restrictFileToOwner(absolute);
    } catch (const std::exception&) {
        // Detached first, because Windows cannot remove a file that is still open.
        connection.detach();
        QFile::remove(absolute);
        throw;
    }
}
