#pragma once

#include <QString>
#include <optional>

// What the installation records about itself, in an INI file: InstallDirectory and Version. The
// program's first run for a user writes it; start-up checks it.
struct InstallManifest {
    QString installDirectory;
    QString version;

    // $ZEREDIRA_MANIFEST when set, else <state root>/install.ini.
    static QString defaultPath();

    // Both values non-empty, or nothing: a missing, unreadable or malformed file, and an empty or
    // absent value, all give nothing.
    static std::optional<InstallManifest> read(const QString& path = defaultPath());

    // Writes both values, creating the folder; false when the file cannot be written.
    bool write(const QString& path = defaultPath()) const;
};
