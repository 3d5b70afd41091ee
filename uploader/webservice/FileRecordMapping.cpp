/*
 * Copies person details, journal markers and journal notes into SOAP messages whose optional
 * members are raw pointers. An absent record value becomes a null pointer, and a present one
 * becomes a heap copy that the matching free function deletes. The mapping functions overwrite
 * those pointers without deleting them, so a target should be fresh or already freed. A new
 * optional member needs a line in both functions of its pair.
 */
#include "webservice/FileRecordMapping.h"

#include "webservice/MappingHelpers.h"

using namespace mapping;

namespace {

constexpr std::size_t kMarkerDescriptionBytes = 30;
constexpr std::size_t kNoteTextBytes = 400;

// An absent text gives null, while a present but empty one gives an allocated empty string, so the
// two stay distinct. The limit applies to the UTF-8 bytes: "a" followed by fifteen two-byte
// letters is 31 bytes, and with a limit of 30 the last letter would be split, so 29 bytes are
// kept.
std::string* newCutText(const std::optional<QString>& text, std::size_t maxBytes) {
    if (!text)
        return nullptr;
    return new std::string(utf8Prefix(unicodeStringToUtf8(*text), maxBytes));
}

} // namespace

void personalInfoToSoap(const PersonalInfo& source, ns3__Person& target) {
    // Handled apart from the members below because newValue only copies a value, while the date
    // has to be converted to epoch milliseconds.
    if (source.birthDate)
        target.birthDate = new LONG64(dateToEpochMs(*source.birthDate));
    target.isMale = newValue<bool>(source.isMale);
    target.height = newValue<double>(source.height);
    target.weight = newValue<double>(source.weight);
    target.activityClass = newValue<int>(source.activityClass);
    target.maxHR = newValue<double>(source.maxHR);
    target.minHR = newValue<double>(source.minHR);
    target.maxVO2 = newValue<double>(source.maxVO2);
    target.notes = newText(source.notes);
    target.medication = newText(source.medication);
}

void freeSoapPerson(ns3__Person& message) {
    deleteAndClear(message.birthDate);
    deleteAndClear(message.isMale);
    deleteAndClear(message.height);
    deleteAndClear(message.weight);
    deleteAndClear(message.activityClass);
    deleteAndClear(message.maxHR);
    deleteAndClear(message.minHR);
    deleteAndClear(message.maxVO2);
    deleteAndClear(message.notes);
    deleteAndClear(message.medication);
}

void journalMarkerToSoap(const JournalMarker& source, ns3__JournalMarker& target) {
    target.type = unicodeStringToUtf8(source.type);
    // Markers keep their time of day to the second, whereas a note's date is reduced to the start
    // of its day.
    target.timeTz = dateTimeToEpochMs(source.startTime);
    target.endTimeTz = dateTimeToEpochMs(source.endTime);
    target.markerId = newValue<LONG64>(source.markerId);
    target.description = newCutText(source.description, kMarkerDescriptionBytes);
    target.quality = newText(source.quality);
}

void freeSoapJournalMarker(ns3__JournalMarker& message) {
    deleteAndClear(message.markerId);
    deleteAndClear(message.description);
    deleteAndClear(message.quality);
}

void journalNoteToSoap(const JournalNote& source, ns3__JournalNote& target) {
    target.date = dateToEpochMs(source.date);
    target.noteId = newValue<LONG64>(source.noteId);
    target.alcoholUnits = newValue<int>(source.alcoholUnits);
    target.text = newCutText(source.text, kNoteTextBytes);
}

void freeSoapJournalNote(ns3__JournalNote& message) {
    deleteAndClear(message.noteId);
    deleteAndClear(message.alcoholUnits);
    deleteAndClear(message.text);
}
