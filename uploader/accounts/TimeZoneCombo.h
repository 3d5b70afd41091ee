#pragma once

#include <QString>
#include <vector>

class QComboBox;

// Accounts: the service's time zones (Windows zone ids) in a combo box as the catalogue's
// "(UTC+hh:mm) city" texts, each keeping its id. A zone the catalogue does not know shows its id.

// Fills the box and selects the item at `selected`; without one (-1), this computer's zone when
// the list has it.
void fillTimeZoneCombo(QComboBox& box, const std::vector<QString>& zoneIds, int selected);

// The id of the chosen zone; empty when none is chosen.
QString selectedTimeZoneId(const QComboBox& box);
