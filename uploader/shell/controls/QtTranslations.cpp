/*
 * Switches the texts of Qt's own dialogs to the interface language. Each call first removes the
 * translators of the previous call, then installs a catalogue and the program's own dialog texts
 * for Finnish or Swedish. Both are owned by function-local statics, because Qt keeps only a
 * pointer to an installed translator.
 */
#include "shell/controls/QtTranslations.h"

#include "shell/controls/QtDialogTexts.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {

// Null means that no translator is needed and Qt's built-in English texts stay.
const char* qtLanguageCode(int languageSlot) {
    switch (languageSlot) {
    case TLocalizationHandler::finnishSlot:
        return "fi";
    case TLocalizationHandler::swedishSlot:
        return "sv";
    default:
        return nullptr;
    }
}

std::unique_ptr<QTranslator>& installedTranslator() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

std::unique_ptr<QTranslator>& installedDialogTexts() {
    static std::unique_ptr<QTranslator> texts;
    return texts;
}

// Does nothing for an empty holder, as on the first call or after a language without translators.
void removeInstalled(std::unique_ptr<QTranslator>& installed) {
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
}

} // namespace

// False only when no catalogue could be loaded; a language that needs none counts as success.
bool useQtTranslations(int languageSlot) {
    std::unique_ptr<QTranslator>& installed = installedTranslator();
    removeInstalled(installed);
    std::unique_ptr<QTranslator>& dialogTexts = installedDialogTexts();
    removeInstalled(dialogTexts);
    const char* code = qtLanguageCode(languageSlot);
    if (!code)
        return true;
    // Our own texts for what Debian's catalogues leave in English; installed last, asked first.
    dialogTexts = std::make_unique<QtDialogTexts>(languageSlot == TLocalizationHandler::finnishSlot
                                                      ? QtDialogTexts::Language::Finnish
                                                      : QtDialogTexts::Language::Swedish);
    // Debian ships Swedish only as the older catalogue of all Qt modules.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    // For Finnish this tries "qtbase_fi" first and "qt_fi" only if that fails.
    if (!translator->load(QStringLiteral("qtbase_") + QLatin1String(code), folder) &&
        !translator->load(QStringLiteral("qt_") + QLatin1String(code), folder)) {
        qWarning("Qt's own texts are partly English: no Qt translation for %s (qt6-translations-l10n)", code);
        QCoreApplication::installTranslator(dialogTexts.get());
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    // The move keeps the object at the same address, so Qt's pointer stays valid after this
    // function returns.
    installed = std::move(translator);
    QCoreApplication::installTranslator(dialogTexts.get());
    return true;
}
