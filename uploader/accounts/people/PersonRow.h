#pragma once

#include "webservice/ServerRecords.h"

#include <QString>
#include <functional>
#include <vector>

// How the person lists name a person (the program-wide display-name rule is handed in).
using DisplayNameRule = std::function<QString(const User&)>;

// The texts of a person's row in the person lists, after the check box column.
struct PersonRow {
    QString name;
    QString personId;
    QString userName;
    QString email;
};

// The person id as the user knows it: the manually given person name when there is one, else the
// service's numeric id.
QString personIdText(const User& user);

PersonRow personRow(const User& user, const DisplayNameRule& displayName);

// The list positions of rows in the order the person lists sort their name column: by name without
// regard to case, equal names in list order.
std::vector<std::size_t> orderByName(const std::vector<PersonRow>& rows);
