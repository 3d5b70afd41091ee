#pragma once

#include <QString>

// A looked-up text with its "%s" placeholders replaced by the value. Plain substitution, never a
// printf format, so a translation with a wrong placeholder cannot break anything; a text without
// a placeholder comes back unchanged.
QString textWithValue(const QString& text, const QString& value);
