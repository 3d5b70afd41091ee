/*
 * Turns the semicolon-separated text table into rows and looks texts up by identifier and language
 * slot. The constructor decodes the bytes, splits them into lines and parses each line into one
 * row; the lookups all go through find(), which scans the rows in order. The current slot is the
 * only state that lookups share with setLanguage. Changing it does not redraw anything:
 * updateAllCaptions has to be called for that.
 */
#include "shell/texts/TLocalizationHandler.h"

#include "platform/core/DateTime.h"
#include "shell/texts/TextTableResource.h"

#include <QByteArrayView>
#include <QStringList>
#include <utility>

namespace {

using Row = TLocalizationHandler::textIdentifierStruct;

constexpr QChar separator = u';';
constexpr QChar quote = u'"';

QString decode(const QByteArray& table) {
    QByteArrayView bytes(table);
    // A byte-order mark left in place would become part of the first identifier.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    return QString::fromUtf8(bytes);
}

// Lines end at CR LF, LF or a lone CR; a line end after the last line adds no empty line.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise end a second, empty line.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

// The length test comes first, so "\"x\"" gives x while a field of two quotes stays as it is.
QString stripQuotes(QString field) {
    if (field.size() < 3)
        return field;
    // Each end is treated on its own, so a field with only an opening quote loses just that one.
    if (field.startsWith(quote))
        field.remove(0, 1);
    if (field.endsWith(quote))
        field.chop(1);
    return field;
}

// A line with a single field gives an empty Finnish text and the identifier as English and Swedish.
Row parseLine(QString line) {
    // Trailing separators go first, so "id;;;" counts as a single field. An empty line still
    // splits into one empty field, which keeps fields[0] valid. Quotes do not protect a semicolon;
    // it always separates.
    while (line.endsWith(separator))
        line.chop(1);
    QStringList fields = line.split(separator, Qt::KeepEmptyParts);
    for (QString& field : fields)
        field = stripQuotes(field);

    Row row;
    row.identifier = fields[0];
    if (fields.size() >= 2)
        row.texts[TLocalizationHandler::finnishSlot] = fields[1];
    // Missing texts fall back to the identifier by field count: "id;a" gives Finnish "a" and "id"
    // for the other two, while an empty field in the middle stays empty.
    row.texts[TLocalizationHandler::englishSlot] = fields.size() >= 3 ? fields[2] : row.identifier;
    row.texts[TLocalizationHandler::swedishSlot] = fields.size() >= 4 ? fields[3] : row.identifier;
    return row;
}

} // namespace

TLocalizationHandler::TLocalizationHandler() : TLocalizationHandler(requireTextTable(embeddedTextTable())) {}

TLocalizationHandler::TLocalizationHandler(const QByteArray& table) {
    const QStringList lines = splitLines(decode(table));
    rows_.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines)
        rows_.push_back(parseLine(line));
}

const QString* TLocalizationHandler::find(int slot, const QString& identifier) const {
    // Rows from empty lines have an empty identifier and are never found. Slots 2, 4 and 5 are in
    // range but hold empty texts.
    if (identifier.isEmpty() || slot < 0 || slot >= slotCount)
        return nullptr;
    for (const Row& row : rows_) {
        if (row.identifier == identifier)
            return &row.texts[static_cast<std::size_t>(slot)];
    }
    return nullptr;
}

QString TLocalizationHandler::getText(const QString& identifier) const {
    return getTextInLanguage(getLanguage(), identifier);
}

void TLocalizationHandler::lookupText(const QString& identifier, QString& text) const {
    if (const QString* found = find(getLanguage(), identifier))
        text = *found;
}

QString TLocalizationHandler::getTextInLanguage(int slot, const QString& identifier) const {
    const QString* found = find(slot, identifier);
    return found ? *found : QString();
}

void TLocalizationHandler::setLanguage(int slot) {
    // Any value is stored as it is; with one out of range, lookups find nothing. Relaxed order is
    // enough because no other data is published through this value.
    currentSlot_.store(slot, std::memory_order_relaxed);
    // Dates follow the interface language.
    setDisplayLanguage(slot == 0 ? QLocale::Finnish : slot == 3 ? QLocale::Swedish : QLocale::English);
}

int TLocalizationHandler::getLanguage() const {
    return currentSlot_.load(std::memory_order_relaxed);
}

void TLocalizationHandler::updateAllCaptions() const {
    if (captionRefresher_)
        captionRefresher_();
}

void TLocalizationHandler::setCaptionRefresher(std::function<void()> refresher) {
    captionRefresher_ = std::move(refresher);
}

int TLocalizationHandler::languageToIndex(int slot) {
    switch (slot) {
    case englishSlot:
        return 1;
    case swedishSlot:
        return 2;
    // Slot 0 and unknown slots both give index 0.
    default:
        return 0;
    }
}

int TLocalizationHandler::indexToLanguage(int index) {
    switch (index) {
    case 0:
        return finnishSlot;
    case 1:
        return englishSlot;
    case 2:
        return swedishSlot;
    default:
        // find() rejects -1, so an unknown index used as a slot yields empty texts.
        return -1;
    }
}

TLocalizationHandler& localizationHandler() {
    // Initialisation of a local static is thread-safe; if the constructor throws, the next call
    // tries again.
    static TLocalizationHandler handler;
    return handler;
}

QString localizedText(const QString& identifier) {
    return localizationHandler().getText(identifier);
}
