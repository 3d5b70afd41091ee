#pragma once

#include "soapH.h"
#include "webservice/ServerRecords.h"

// Records to and from the uploader service's messages. Inbound functions expect a record in its
// default state and set only the fields they name. Outbound functions expect a message in its
// default state and allocate every optional member they set; the matching free function deletes
// exactly those and leaves the pointers null, after which the caller deletes the message.

void userFromSoap(const _ns3__GetUsersResponse_user& source, User& target);
void userToSoap(const User& source, ns3__User& target);
void freeSoapUser(ns3__User& message);

void userAccountFromSoap(const ns3__UserAccount& source, UserAccount& target);
void userAccountToSoap(const UserAccount& source, ns3__UserAccount& target);
void freeSoapUserAccount(ns3__UserAccount& message);

void assessmentFromSoap(const ns3__Assessment& source, Assessment& target);
void assessmentListItemFromSoap(const _ns3__GetAssessmentsResponse_assessment& source, Assessment& target);
void groupAssessmentFromSoap(const _ns3__GetGroupAssessmentsResponse_GroupAssessment& source,
                             GroupAssessment& target);

void rriHeaderFromSoap(const ns3__MeasurementHeader& source, RriHeader& target);
void reserveeFromSoap(const ns3__Reservee& source, ReserveeDevice& target);
