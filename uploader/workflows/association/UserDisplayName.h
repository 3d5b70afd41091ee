#pragma once

#include <QString>

struct User;

// The one display text of a server user everywhere in the program: "first last" when both names
// are set, else the first name, else the last name, else the user name, else the user id in
// decimal. A text counts as set when it is present and not empty.
QString userDisplayName(const User& user);
