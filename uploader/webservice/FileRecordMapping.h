#pragma once

#include "records/JournalRecords.h"
#include "records/PersonalInfo.h"
#include "soapH.h"

// The measurement-file records that the uploader service's requests carry. Each function
// allocates the optional members it sets; the matching free function deletes exactly those.

void personalInfoToSoap(const PersonalInfo& source, ns3__Person& target);
void freeSoapPerson(ns3__Person& message);

// The description is cut to 30 UTF-8 bytes, on a character boundary.
void journalMarkerToSoap(const JournalMarker& source, ns3__JournalMarker& target);
void freeSoapJournalMarker(ns3__JournalMarker& message);

// The text is cut to 400 UTF-8 bytes, on a character boundary.
void journalNoteToSoap(const JournalNote& source, ns3__JournalNote& target);
void freeSoapJournalNote(ns3__JournalNote& message);
