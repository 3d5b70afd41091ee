#pragma once

#include <QString>
#include <optional>

// What the install step records about an installation, in an INI file: InstallDirectory and
// Version. The program only reads it.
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
