/*
 * Switches the interface language for tests and looks up texts in the program's one localization
 * handler, so a language set by one test stays until another is set.
 */
#include "testsupport/Languages.h"

#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"

namespace testsupport {

const std::array<Language, 3>& languages() {
    static const std::array<Language, 3> all = {{{TLocalizationHandler::finnishSlot, "fi"},
                                                 {TLocalizationHandler::englishSlot, "en"},
                                                 {TLocalizationHandler::swedishSlot, "sv"}}};
    return all;
}

void useLanguage(int slot) {
    // The controls are connected before the captions are updated, so that the update reaches them.
    connectLocalizedControls();
    localizationHandler().setLanguage(slot);
    localizationHandler().updateAllCaptions();
}

void useEnglishTexts() {
    useLanguage(TLocalizationHandler::englishSlot);
}

QString englishText(const char* identifier) {
    return localizationHandler().getTextInLanguage(TLocalizationHandler::englishSlot,
                                                   QString::fromLatin1(identifier));
}

} // namespace testsupport
