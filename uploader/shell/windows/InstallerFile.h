#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Where an installer may come from and how it is kept until the user installs it.
namespace installerfile {

// Why the address may not be downloaded from, or nothing when it may: it must be a strict https
// address without user information on the host of the service address.
std::optional<QString> refuseAddress(const QString& address, const QString& serviceAddress);

// The file name to save under: the percent-decoded name with only letters, digits, ".", "-", "_",
// "+", "(", ")" and blanks (anything else becomes "_"), no leading dots or blanks, at most 100
// characters. Empty when nothing usable remains.
QString cleanFileName(const QString& name);

// Writes data to folder/name as a new file readable and writable by its owner only (0600, no
// execute bit), replacing a regular file of that name; never follows a symbolic link. Returns the
// path, or nothing with error set.
std::optional<QString> save(const QString& folder, const QString& name, const QByteArray& data,
                            QString& error);

} // namespace installerfile
