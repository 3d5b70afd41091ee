#pragma once

#include <QString>

struct InstallManifest;

// What the program's first run for a user prepares: the installation manifest (unless one is
// already there) and the data folder with an empty options database. A first run is one whose
// data folder does not exist yet; a data folder that exists is never touched, so a deleted database
// is still reported as missing. The data folder appears whole or not at all: it is made under a
// temporary name and renamed into place, so two copies started together cannot leave half of it.
enum class FirstRunResult {
    NotFirstRun,
    Prepared,
    // The state folder, the manifest or the data folder could not be written.
    FolderNotWritable,
    // The database engine could not create the options database.
    DatabaseNotCreated,
};

// databaseFile lies in dataDir.
FirstRunResult prepareFirstRun(const InstallManifest& manifest, const QString& manifestFile,
                               const QString& dataDir, const QString& databaseFile);
