#pragma once

#include <QStringList>

// The text table's slot for the system's user-interface languages, most preferred first (as
// QLocale::uiLanguages gives them: "fi-FI", "sv", "en-US"): the first of Finnish, English and
// Swedish among them; English when none is. The program speaks it until the stored language is
// read.
int slotForSystemLanguages(const QStringList& uiLanguages);

// The slot for the system's own languages.
int systemLanguageSlot();
