/*
 * Checks how an ordered list of system language tags becomes a text slot: the first tag whose
 * language the table has decides, whatever its region, and English is the answer when none matches
 * or the list is empty.
 */
#include "shell/texts/SystemLanguage.h"

#include "shell/texts/TLocalizationHandler.h"

#include <gtest/gtest.h>

namespace {

constexpr int fi = TLocalizationHandler::finnishSlot;
constexpr int en = TLocalizationHandler::englishSlot;
constexpr int sv = TLocalizationHandler::swedishSlot;

struct LanguageCase {
    // Order matters: sv-SE before fi-FI gives Swedish, although Finnish is in the table too.
    QStringList uiLanguages;
    int slot;
};

TEST(SystemLanguage, TheFirstOfTheTablesLanguagesAmongTheSystemsWinsElseEnglish) {
    const LanguageCase cases[] = {
        {{QStringLiteral("fi-FI")}, fi},
        {{QStringLiteral("fi")}, fi},
        {{QStringLiteral("sv-FI")}, sv},
        {{QStringLiteral("sv-SE"), QStringLiteral("fi-FI")}, sv},
        {{QStringLiteral("en-GB"), QStringLiteral("fi-FI")}, en},
        // A language the table lacks gives way to the next one the system names.
        {{QStringLiteral("de-DE"), QStringLiteral("fi-FI")}, fi},
        {{QStringLiteral("de-DE"), QStringLiteral("ru-RU")}, en},
        {{QStringLiteral("C")}, en},
        {{}, en},
    };
    // The joined tags in the message tell which case failed.
    for (const LanguageCase& c : cases)
        EXPECT_EQ(slotForSystemLanguages(c.uiLanguages), c.slot) << c.uiLanguages.join(u',').toStdString();
}

} // namespace
