// Person details and the journal, sent end to end over HTTP and HTTPS.
#include "XmlQuery.h"
#include "records/JournalRecords.h"
#include "records/PersonalInfo.h"
#include "testsupport/LoopbackService.h"
#include "webservice/FileRecordMapping.h"

#include <gtest/gtest.h>

using namespace testsupport;
using namespace wstest;
using analysis::Outcome;

namespace {

// The euro sign takes three UTF-8 bytes, so the description is 32 bytes long and the limit falls
// inside its last character. The whole character has to go, leaving 29 letters, because half a
// sequence would be invalid XML text. The note is plain ASCII and is simply cut from 401 to 400.
TEST(FileRecordMapping, cutsEndOnACharacterBoundary) {
    JournalMarker marker;
    marker.description = QString(29, QLatin1Char('a')) + QStringLiteral("\u20ac");
    JournalNote note;
    note.text = QString(401, QLatin1Char('b'));
    ns3__JournalMarker markerMessage;
    ns3__JournalNote noteMessage;
    journalMarkerToSoap(marker, markerMessage);
    journalNoteToSoap(note, noteMessage);
    EXPECT_EQ(*markerMessage.description, std::string(29, 'a'));
    // A marker whose type was never set still goes out with a type, while an unset note id stays a
    // null pointer.
    EXPECT_EQ(markerMessage.type, "Other");
    EXPECT_EQ(noteMessage.text->size(), 400u);
    EXPECT_EQ(noteMessage.noteId, nullptr);
    // The messages own what their pointers refer to, so they are freed only after the last read.
    // Freeing also resets the pointers, which the two checks below rely on.
    freeSoapJournalMarker(markerMessage);
    freeSoapJournalNote(noteMessage);
    EXPECT_EQ(markerMessage.description, nullptr);
    EXPECT_EQ(noteMessage.text, nullptr);
}

class FileRecords : public ::testing::TestWithParam<bool> {
protected:
    FileRecords() : loop(GetParam()) {}
    LoopbackService loop;
};

TEST_P(FileRecords, personalInfoSendsOnlyWhatIsSet) {
    PersonalInfo info;
    // The time of day is dropped: 18:30 on 1 January 1980 is sent as 315532800000 ms, which is
    // midnight UTC, 3652 days after 1970.
    info.birthDate = TDateTime::encode(1980, 1, 1, 18, 30);
    info.height = 180.5;
    info.notes = QStringLiteral("");
    ASSERT_TRUE(loop.api.setPersonalInfo(10, &info));
    const std::string body = loop.service.requests("setPersonalInfo").back().body;
    EXPECT_EQ(elementText(body, "userId"), "10");
    EXPECT_EQ(elementText(body, "birthDate"), "315532800000");
    EXPECT_EQ(elementText(body, "notes"), "");
    EXPECT_FALSE(hasElement(body, "weight"));
    loop.service.withData([](analysis::ServiceData& data) {
        EXPECT_EQ(data.findPerson(10)->details.height, std::optional<double>(180.5));
    });
    const PersonalInfo nothing;
    // Neither 0 nor -1 may reach the wire as a person id. The streamed value tells which of the
    // two failed.
    for (const std::int64_t notSent : {0, -1}) {
        loop.api.setPersonalInfo(notSent, &nothing); // the account's own person
        EXPECT_FALSE(hasElement(loop.service.requests("setPersonalInfo").back().body, "userId")) << notSent;
    }
    loop.service.script("setPersonalInfo", Outcome::FaultElement);
    EXPECT_FALSE(loop.api.setPersonalInfo(10, &info)); // a fault element fails the operation
}

TEST_P(FileRecords, journalMarkersAndNotes) {
    JournalMarker marker;
    // Marker times are rounded to whole seconds: 18:30:00.700 becomes 1274380201000, one second
    // past 18:30:00. The note's date loses its time altogether and becomes midnight,
    // 1274313600000.
    marker.startTime = TDateTime::encode(2010, 5, 20, 18, 30, 0, 700);
    marker.endTime = TDateTime::encode(2010, 5, 20, 19, 0);
    marker.type = QStringLiteral("Sleep");
    marker.quality = QStringLiteral("Good");
    JournalNote note;
    note.date = TDateTime::encode(2010, 5, 20, 18, 30);
    note.alcoholUnits = 2;
    const std::vector<JournalMarker*> markers{&marker};
    const std::vector<JournalNote*> notes{&note};
    const std::int64_t userId = 10;
    ASSERT_TRUE(loop.api.updateJournalMarkers(&userId, &markers, &notes));
    const std::string body = loop.service.requests("updateJournalMarkers").back().body;
    EXPECT_EQ(elementText(body, "timeTz"), "1274380201000");
    EXPECT_EQ(elementText(body, "date"), "1274313600000");
    EXPECT_FALSE(hasElement(body, "markerId"));
    EXPECT_FALSE(hasElement(body, "description"));
    loop.service.withData([](analysis::ServiceData& data) {
        // Markers and notes land in one journal, markers first. A failed size check leaves the
        // lambda before the indexes below are used.
        ASSERT_EQ(data.journal.size(), 2u);
        EXPECT_EQ(data.journal[0].type, "Sleep");
        EXPECT_EQ(data.journal[1].alcoholUnits, std::optional<int>(2));
    });
    // Null lists are accepted: the call succeeds and sends no marker element.
    ASSERT_TRUE(loop.api.updateJournalMarkers(&userId, nullptr, nullptr));
    EXPECT_FALSE(hasElement(loop.service.requests("updateJournalMarkers").back().body, "marker"));
}

INSTANTIATE_TEST_SUITE_P(Transports, FileRecords, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "https" : "http"; });

} // namespace
