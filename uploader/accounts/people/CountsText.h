#pragma once

#include <QString>
#include <initializer_list>

// A looked-up text with its "%d" placeholders replaced by the numbers in order. Plain
// substitution, never a printf format: placeholders beyond the numbers stay as they are, numbers
// beyond the placeholders are left out, so a translation with other placeholders cannot break
// anything.
QString textWithCounts(const QString& text, std::initializer_list<int> counts);
