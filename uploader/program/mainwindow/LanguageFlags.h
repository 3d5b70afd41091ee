#pragma once

#include <QIcon>

// Small flag pictures for the language buttons, drawn in code: Finland, the United Kingdom and
// Sweden for the language slots 0, 1 and 3; an empty icon for any other slot.
QIcon languageFlag(int languageSlot);
