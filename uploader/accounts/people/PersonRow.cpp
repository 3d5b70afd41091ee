/*
 * Builds the display texts of a person and sorts rows by index, leaving the rows themselves where
 * they are.
 */
#include "accounts/people/PersonRow.h"

#include <algorithm>
#include <numeric>

QString personIdText(const User& user) {
    // Without a person name to show, the numeric id is used.
    if (user.manualPersonId && user.personName)
        return *user.personName;
    return QString::number(user.userId);
}

PersonRow personRow(const User& user, const DisplayNameRule& displayName) {
    // Without a rule the name stays empty.
    return {displayName ? displayName(user) : QString(), personIdText(user),
            user.username.value_or(QString()), user.email.value_or(QString())};
}

std::vector<std::size_t> orderByName(const std::vector<PersonRow>& rows) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // The stable sort keeps equal names in list order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
        return QString::compare(rows[left].name, rows[right].name, Qt::CaseInsensitive) < 0;
    });
    return order;
}
