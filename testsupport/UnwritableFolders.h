#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <vector>

// Folders an offline save cannot fill, made under root: one below a regular file (it cannot be
// made) and one on a disk that is full (the test holds a FileSizeLimit while the save runs).
struct UnwritableFolder {
    const char* name;
    QString folder;
    bool diskFull;
};

inline std::vector<UnwritableFolder> unwritableFolders(const QString& root) {
    QFile blocker(root + QStringLiteral("/a-file"));
    blocker.open(QIODevice::WriteOnly);
    const QString full = root + QStringLiteral("/full");
    QDir().mkpath(full);
    return {{"the folder cannot be made", blocker.fileName() + QStringLiteral("/sub"), false},
            {"the disk fills up", full, true}};
}
