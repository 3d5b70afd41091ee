/*
 * Picks the text slot for the first supported language in a preference list.
 */
#include "shell/texts/SystemLanguage.h"

#include "shell/texts/TLocalizationHandler.h"

#include <QLocale>

int slotForSystemLanguages(const QStringList& uiLanguages) {
    for (const QString& name : uiLanguages) {
        // QLocale reads the language out of the name, so the region does not matter: for "de-DE",
        // "sv-FI", "en-US" German is passed over and Swedish, slot 3, is returned.
        switch (QLocale(name).language()) {
        case QLocale::Finnish:
            return TLocalizationHandler::finnishSlot;
        case QLocale::English:
            return TLocalizationHandler::englishSlot;
        case QLocale::Swedish:
            return TLocalizationHandler::swedishSlot;
        default:
            break;
        }
    }
    return TLocalizationHandler::englishSlot;
}

int systemLanguageSlot() {
    return slotForSystemLanguages(QLocale::system().uiLanguages());
}
