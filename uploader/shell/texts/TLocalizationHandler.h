#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <vector>

// The program's text table: for each identifier a Finnish, an English and a Swedish text, kept in
// language slots 0 (Finnish), 1 (English) and 3 (Swedish). Rows are parsed once in the constructor and
// never change afterwards, so lookups may come from any thread; the current language and the caption
// refresher belong to the UI thread.
class TLocalizationHandler {
public:
    static constexpr int slotCount = 6;
    static constexpr int finnishSlot = 0;
    static constexpr int englishSlot = 1;
    static constexpr int swedishSlot = 3;

    struct textIdentifierStruct {
        QString identifier;
        std::array<QString, slotCount> texts;
    };

    // Parses the table embedded in the program; throws std::runtime_error when it is missing or
    // is not valid UTF-8.
    TLocalizationHandler();
    // Parses the given table bytes. A leading byte-order mark is optional; lines may end in CR LF,
    // LF or CR. An empty input gives no rows.
    explicit TLocalizationHandler(const QByteArray& table);

    TLocalizationHandler(const TLocalizationHandler&) = delete;
    TLocalizationHandler& operator=(const TLocalizationHandler&) = delete;

    // Text of the current slot in the first row with this identifier; empty when none matches.
    QString getText(const QString& identifier) const;
    // Writes the text of the current slot into text; leaves text unchanged when no row matches.
    void lookupText(const QString& identifier, QString& text) const;
    // Like getText, for the given slot.
    QString getTextInLanguage(int slot, const QString& identifier) const;

    void setLanguage(int slot);
    int getLanguage() const;

    // Makes every live localized control fetch its texts again, through the refresher that the
    // window layer registers.
    void updateAllCaptions() const;
    void setCaptionRefresher(std::function<void()> refresher);

    // Stored language list index (0 Finnish, 1 English, 2 Swedish) to slot and back.
    static int languageToIndex(int slot);
    static int indexToLanguage(int index);

    // Every row in line order, the header line included.
    const std::vector<textIdentifierStruct>& rows() const { return rows_; }

private:
    const QString* find(int slot, const QString& identifier) const;

    std::atomic<int> currentSlot_{englishSlot};
    std::vector<textIdentifierStruct> rows_;
    std::function<void()> captionRefresher_;
};

// The program-wide handler, built from the embedded table on first use.
TLocalizationHandler& localizationHandler();

// The text of an identifier in the current language, from the program-wide handler; empty when
// the table has none.
QString localizedText(const QString& identifier);
inline QString localizedText(const char* identifier) {
    return localizedText(QString::fromLatin1(identifier));
}
