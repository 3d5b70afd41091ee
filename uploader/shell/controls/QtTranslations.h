#pragma once

// Shell controls: Qt's own texts (the file dialog, standard buttons, context menus) in the
// interface language, from the translations Debian installs with qt6-translations-l10n and our
// own texts for what those leave in English (QtDialogTexts).

// Installs Qt's translation for the language slot in place of the previous one; English needs
// none. False when the language has a translation but it is not installed.
bool useQtTranslations(int languageSlot);
