#pragma once

#include <QString>

// The step "text:Window/Name=text": taken once the label or button of that name in the visible
// window shows that text, or the grid of that name has a cell with it (a flow's end, the rows
// of a list read); false until then.
bool showsText(const QString& target);
