#pragma once

#include <QString>

// The step "text:Window/Label=text": taken once the label (or button) of that name in the
// visible window shows that text, as a flow's end shows itself; false until then.
bool showsText(const QString& spec);
