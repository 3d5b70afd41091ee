#pragma once

#include <QString>

// The step "tick:Window/Grid=text": once the grid of that name in the visible window has a row
// with a cell showing the text, that row's tick box (its first column) is toggled as the space
// key toggles it; false until then.
bool tickGridRow(const QString& target);
