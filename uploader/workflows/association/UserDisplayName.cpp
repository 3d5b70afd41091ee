/*
 * Tests a user's texts in a fixed order and returns at the first that is set; the numeric id at
 * the end means the result is not empty.
 */
#include "workflows/association/UserDisplayName.h"

#include "webservice/ServerRecords.h"

namespace {

bool isSet(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

} // namespace

QString userDisplayName(const User& user) {
    if (isSet(user.firstName) && isSet(user.lastName))
        return *user.firstName + u' ' + *user.lastName;
    if (isSet(user.firstName))
        return *user.firstName;
    if (isSet(user.lastName))
        return *user.lastName;
    if (isSet(user.username))
        return *user.username;
    return QString::number(user.userId);
}
