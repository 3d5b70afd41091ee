/*
 * Maps the SecretStore interface onto the wide-character credential calls of Windows. Reading and
 * writing build the same target name from service and key, and both tell an absent credential
 * apart from a failed call through GetLastError().
 */
#include "CredentialSecretStore.h"

#include <string>

// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

CredentialSecretStore::CredentialSecretStore(QString service) : service_(std::move(service)) {}

std::wstring CredentialSecretStore::targetName(const QString& key) const {
    return (service_ + u'/' + key).toStdWString();
}

// An absent credential gives an empty string, other failures give nullopt, so a caller can tell
// "no secret" from "could not look".
std::optional<QString> CredentialSecretStore::read(const QString& key) {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(targetName(key).c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return GetLastError() == ERROR_NOT_FOUND ? std::optional<QString>(QString()) : std::nullopt;
    // The blob has no terminator, so its byte count sets the length: 10 bytes make 5 UTF-16 units.
    // The text is copied before CredFree() releases the buffer.
    const QString secret = QString::fromUtf16(reinterpret_cast<const char16_t*>(credential->CredentialBlob),
                                              qsizetype(credential->CredentialBlobSize / sizeof(char16_t)));
    CredFree(credential);
    return secret;
}

bool CredentialSecretStore::write(const QString& key, const QString& value) {
    std::wstring target = targetName(key);
    // Deleting what is not there counts as success, so clearing twice returns true both times.
    if (value.isEmpty())
        return CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) || GetLastError() == ERROR_NOT_FOUND;
    if (value.size() > maxSecretLength)
        return false;
    const qsizetype bytes = value.size() * qsizetype(sizeof(char16_t));
    std::wstring userName = key.toStdWString();
    // CREDENTIALW takes non-const pointers; target, userName and blob are local copies that stay
    // alive until CredWriteW() returns.
    std::u16string blob(reinterpret_cast<const char16_t*>(value.utf16()), std::size_t(value.size()));
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = userName.data();
    credential.CredentialBlobSize = DWORD(bytes);
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    return CredWriteW(&credential, 0) != FALSE;
}

std::shared_ptr<SecretStore> newPlatformSecretStore() {
    return std::make_shared<CredentialSecretStore>();
}
