#pragma once

#include <QString>
#include <array>

namespace testsupport {

// An interface language: its slot in the text table and the code that names its screenshots.
struct Language {
    int slot;
    const char* code;
};

// Finnish, English and Swedish.
const std::array<Language, 3>& languages();

// Makes the language current for the localized controls, which fetch their texts again.
void useLanguage(int slot);
void useEnglishTexts();

// The English text of an identifier, whatever the current language.
QString englishText(const char* identifier);

} // namespace testsupport
