#include "accounts/people/PersonRow.h"

QString personIdText(const User& user) {
    if (user.manualPersonId && user.personName)
        return *user.personName;
    return QString::number(user.userId);
}

PersonRow personRow(const User& user, const DisplayNameRule& displayName) {
    return {displayName ? displayName(user) : QString(), personIdText(user),
            user.username.value_or(QString()), user.email.value_or(QString())};
}
