/*
 * Looks up Finnish and Swedish texts for Qt's standard dialogs in a fixed table. Qt passes a
 * context and an English source text; translate() searches the table for that pair and returns the
 * column of the language chosen at construction. A pair that is not in the table gives a null
 * string, which lets Qt go on to the next installed translator.
 */
#include "shell/controls/QtDialogTexts.h"

#include <cstring>

namespace {

// One row of the table. Context and source together form the key, so the same English word may
// have a row under several contexts.
struct DialogText {
    const char* context;
    // Must equal Qt's source text byte for byte, including "&" and punctuation: "&Open" of
    // QFileDialog and "Open" of QPlatformTheme are separate rows, and a row with a differing
    // source is never found.
    const char* source;
    // Both translations are UTF-8, as translate() decodes them. An "&" marks the letter that
    // follows as the keyboard mnemonic, which may differ from the English one: "&Delete" becomes
    // "&Poista".
    const char* finnish;
    const char* swedish;
};

// Keyed as Qt asks: the class that translates and its English text (mnemonics included).
constexpr DialogText kDialogTexts[] = {
    {"TCommon", "Browse for folder", "Selaa kansioita", "Bläddra efter mapp"},
    {"QFileDialog", "&Choose", "&Valitse", "&Välj"},
    {"QFileDialog", "&Delete", "&Poista", "&Ta bort"},
    {"QFileDialog", "&New Folder", "&Uusi kansio", "&Ny mapp"},
    {"QFileDialog", "&Open", "&Avaa", "&Öppna"},
    {"QFileDialog", "&Rename", "&Nimeä uudelleen", "&Byt namn"},
    {"QFileDialog", "&Save", "&Tallenna", "&Spara"},
    {"QFileDialog", "All Files (*)", "Kaikki tiedostot (*)", "Alla filer (*)"},
    {"QFileDialog", "Back", "Takaisin", "Bakåt"},
    {"QFileDialog", "Change to detail view mode", "Vaihda yksityiskohtaiseen näkymään", "Byt till detaljvy"},
    {"QFileDialog", "Change to list view mode", "Vaihda luettelonäkymään", "Byt till listvy"},
    {"QFileDialog", "Create New Folder", "Luo uusi kansio", "Skapa ny mapp"},
    {"QFileDialog", "Create a New Folder", "Luo uusi kansio", "Skapa en ny mapp"},
    {"QFileDialog", "Detail View", "Yksityiskohtainen näkymä", "Detaljvy"},
    {"QFileDialog", "Directories", "Kansiot", "Mappar"},
    {"QFileDialog", "Directory:", "Kansio:", "Mapp:"},
    {"QFileDialog", "File &name:", "Tiedoston &nimi:", "Fil&namn:"},
    {"QFileDialog", "Files of type:", "Tiedostotyyppi:", "Filtyp:"},
    {"QFileDialog", "Files", "Tiedostot", "Filer"},
    {"QFileDialog", "Forward", "Eteenpäin", "Framåt"},
    {"QFileDialog", "Go back", "Palaa takaisin", "Gå bakåt"},
    {"QFileDialog", "Go forward", "Siirry eteenpäin", "Gå framåt"},
    {"QFileDialog", "Go to the parent directory", "Siirry yläkansioon", "Gå till överordnad mapp"},
    {"QFileDialog", "List View", "Luettelonäkymä", "Listvy"},
    {"QFileDialog", "List of places and bookmarks", "Paikat ja kirjanmerkit", "Platser och bokmärken"},
    {"QFileDialog", "Look in:", "Kansio:", "Leta i:"},
    {"QFileDialog", "Parent Directory", "Yläkansio", "Överordnad mapp"},
    {"QFileDialog", "Show &hidden files", "Näytä &piilotiedostot", "Visa &dolda filer"},
    {"QFileDialog", "Sidebar", "Sivupalkki", "Sidopanel"},
    {"QFileSystemModel", "Computer", "Tietokone", "Dator"},
    {"QFileSystemModel", "Date Modified", "Muokattu", "Ändrad"},
    {"QFileSystemModel", "Name", "Nimi", "Namn"},
    {"QFileSystemModel", "Size", "Koko", "Storlek"},
    {"QFileSystemModel", "Type", "Tyyppi", "Typ"},
    {"QAbstractFileIconProvider", "Folder", "Kansio", "Mapp"},
    {"QAbstractFileIconProvider", "Drive", "Asema", "Enhet"},
    {"QAbstractFileIconProvider", "File", "Tiedosto", "Fil"},
    {"QPlatformTheme", "OK", "OK", "OK"},
    {"QPlatformTheme", "Cancel", "Peruuta", "Avbryt"},
    {"QPlatformTheme", "Open", "Avaa", "Öppna"},
    {"QPlatformTheme", "Save", "Tallenna", "Spara"},
    {"QPlatformTheme", "Close", "Sulje", "Stäng"},
    {"QPlatformTheme", "Apply", "Käytä", "Verkställ"},
    {"QPlatformTheme", "Yes", "Kyllä", "Ja"},
    {"QPlatformTheme", "No", "Ei", "Nej"},
    {"QPlatformTheme", "Help", "Ohje", "Hjälp"},
};

} // namespace

QtDialogTexts::QtDialogTexts(Language language) : language_(language) {}

// The disambiguation and the number are ignored, so a row serves every use of its source text
// within the context and cannot hold plural forms.
QString QtDialogTexts::translate(const char* context, const char* sourceText, const char*, int) const {
    // strcmp must not be given a null pointer.
    if (!context || !sourceText)
        return {};
    // The search is linear and the first match wins, so a second row with the same key would have
    // no effect.
    for (const DialogText& text : kDialogTexts) {
        if (std::strcmp(text.context, context) == 0 && std::strcmp(text.source, sourceText) == 0)
            return QString::fromUtf8(language_ == Language::Finnish ? text.finnish : text.swedish);
    }
    // The result has to be null, since Qt takes any non-null string, even an empty one, as the
    // translation.
    return {};
}
