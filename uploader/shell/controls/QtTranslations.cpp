#include "shell/controls/QtTranslations.h"

#include "shell/texts/TLocalizationHandler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {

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

} // namespace

bool useQtTranslations(int languageSlot) {
    std::unique_ptr<QTranslator>& installed = installedTranslator();
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const char* code = qtLanguageCode(languageSlot);
    if (!code)
        return true;
    // Debian ships Swedish only as the older catalogue of all Qt modules.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + QLatin1String(code), folder) &&
        !translator->load(QStringLiteral("qt_") + QLatin1String(code), folder)) {
        qWarning("Qt's own texts stay in English: no Qt translation for %s (qt6-translations-l10n)", code);
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}
