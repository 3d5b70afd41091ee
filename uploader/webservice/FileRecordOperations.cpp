// The facade's operations that send the measurement files' person details and journal.
#include "webservice/FileRecordMapping.h"
#include "webservice/OutboundMessages.h"
#include "webservice/WSApiInternals.h"

using Uploader = ExternalUploader63ServiceBindingProxy;

bool WSApi::setPersonalInfo(std::int64_t userId, const PersonalInfo* info) {
    // Declared before the request that will point to its message, so it is destroyed after the
    // request. The free function given here matches the mapping used on the next line.
    OutboundMessages<ns3__Person> person(freeSoapPerson);
    personalInfoToSoap(*info, person.add());
    LONG64 user = userId;
    ns3__SetPersonalInfoRequest request;
    request.person = person.messages().front();
    // An id of zero or below is left out of the request by a null pointer; a positive one is sent
    // through the local copy, which outlives the call.
    request.userId = userId > 0 ? &user : nullptr;
    ns3__SetPersonalInfoResponse response;
    // Starts as false and is set only in the lambda, so success needs both a completed exchange
    // and an answer without a fault.
    bool noFault = false;
    const bool exchanged =
        exchange("setPersonalInfo", &Uploader::send_setPersonalInfo, request, response,
                 "ns3:setPersonalInfoResponse", Timeouts::Call, [&] { noFault = response.fault == nullptr; });
    return exchanged && noFault;
}

bool WSApi::updateJournalMarkers(const std::int64_t* userId, const std::vector<JournalMarker*>* markers,
                                 const std::vector<JournalNote*>* notes) {
    OutboundMessages<ns3__JournalMarker> markerMessages(freeSoapJournalMarker);
    OutboundMessages<ns3__JournalNote> noteMessages(freeSoapJournalNote);
    // Either list may be null and then contributes no messages, but userId is dereferenced
    // unconditionally and must be set, as must each pointer in the lists.
    if (markers)
        for (const JournalMarker* marker : *markers)
            journalMarkerToSoap(*marker, markerMessages.add());
    if (notes)
        for (const JournalNote* note : *notes)
            journalNoteToSoap(*note, noteMessages.add());
    ns3__UpdateJournalMarkersRequest request;
    request.userId = *userId;
    request.marker = markerMessages.messages();
    request.note = noteMessages.messages();
    ns3__UpdateJournalMarkersResponse response;
    // Nothing is copied out of the answer, so the lambda is empty and the result is exchange's
    // alone.
    return exchange("updateJournalMarkers", &Uploader::send_updateJournalMarkers, request, response,
                    "ns3:updateJournalMarkersResponse", Timeouts::Call, [] {});
}
