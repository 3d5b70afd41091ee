#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Hands web pages and documents to the desktop. Only http and https addresses and local files
// that exist are opened; anything else (other schemes, missing files) is refused.
namespace shellopener {

// The address that would be opened for the target (an address or a local path), or nothing
// when it is refused.
std::optional<QUrl> resolve(const QString& target);

// False when the target is refused or the desktop could not open it.
bool open(const QString& target);

} // namespace shellopener
