/*
 * Copies fields between the application's records and the service's messages, one function per
 * message type and direction. Inbound functions turn optional message pointers into optional
 * record values, and UTF-8 text into QString. Outbound functions allocate the optional members on
 * the heap, so each is paired with a free function whose list of members has to match. Times
 * become TDateTime for assessments, measurement headers and reservees, but stay integers in the
 * user records.
 */
#include "webservice/RecordMapping.h"

#include "webservice/MappingHelpers.h"

using namespace mapping;

// Search results carry few fields: roles, address, phone numbers and the like stay at their
// defaults. A User read this way is therefore not a complete record to send back with userToSoap.
void userFromSoap(const _ns3__GetUsersResponse_user& source, User& target) {
    target.userId = source.userId;
    target.manualPersonId = source.manualPersonId;
    target.username = text(source.username);
    target.firstName = text(source.firstName);
    target.lastName = text(source.lastName);
    target.personName = text(source.personName);
    target.email = text(source.email);
}

// A field added here with newText or newValue must also be added to freeSoapUser, or its memory is
// lost.
void userToSoap(const User& source, ns3__User& target) {
    target.userId = source.userId;
    target.manualPersonId = source.manualPersonId;
    // Roles are strings held by the message's own vector, so the free function need not touch
    // them.
    for (const QString& role : source.roles)
        target.role.push_back(unicodeStringToUtf8(role));
    target.address1 = newText(source.address1);
    target.address2 = newText(source.address2);
    target.address3 = newText(source.address3);
    target.country = newText(source.country);
    target.email = newText(source.email);
    target.employer = newText(source.employer);
    target.firstName = newText(source.firstName);
    target.landlinePhone = newText(source.landlinePhone);
    target.landlinePhoneCountryCode = newText(source.landlinePhoneCountryCode);
    target.lastName = newText(source.lastName);
    target.personName = newText(source.personName);
    target.phone = newText(source.phone);
    target.phoneCountryCode = newText(source.phoneCountryCode);
    target.postCode = newText(source.postCode);
    target.town = newText(source.town);
    target.username = newText(source.username);
    // The message wants LONG64, so the record's value is converted to that type as it is
    // allocated.
    target.expirationDate = newValue<LONG64>(source.expirationDate);
    target.personnelGroupId = newValue<LONG64>(source.personnelGroupId);
}

// Walks the addresses of the pointers rather than the pointers, so that each member itself can be
// set to null after its string is deleted. Clearing them also means a second call finds nothing
// left to delete.
void freeSoapUser(ns3__User& message) {
    for (std::string** text :
         {&message.address1, &message.address2, &message.address3, &message.country, &message.email,
          &message.employer, &message.firstName, &message.landlinePhone, &message.landlinePhoneCountryCode,
          &message.lastName, &message.personName, &message.phone, &message.phoneCountryCode,
          &message.postCode, &message.town, &message.username})
        deleteAndClear(*text);
    // The two numbers are of another type than the texts and cannot join the list above.
    deleteAndClear(message.expirationDate);
    deleteAndClear(message.personnelGroupId);
}

// Language and time zone name are plain strings in the message and are always set, while the
// fields read through text or value may be absent.
void userAccountFromSoap(const ns3__UserAccount& source, UserAccount& target) {
    target.userId = source.userId;
    target.manualPersonId = source.manualPersonId;
    target.language = utf8ToUnicodeString(source.language);
    target.timeZoneName = utf8ToUnicodeString(source.timeZoneName);
    // Roles are appended: filling the same record twice would list each role twice.
    for (const std::string& role : source.role)
        target.roles.push_back(utf8ToUnicodeString(role));
    target.firstName = text(source.firstName);
    target.lastName = text(source.lastName);
    target.email = text(source.email);
    target.phoneCountryCode = text(source.phoneCountryCode);
    target.phone = text(source.phone);
    target.personName = text(source.personName);
    target.allowAdvertising = value<bool>(source.allowAdvertising);
    target.personnelGroupId = value<std::int64_t>(source.personnelGroupId);
    // Kept as the service's integer, with no conversion to a date, so userAccountToSoap can send
    // the same number back.
    target.lastLoginTime = value<std::int64_t>(source.lastLoginTime);
    target.expirationDate = value<std::int64_t>(source.expirationDate);
}

// Mirrors userAccountFromSoap field by field. An account that is read, changed and sent needs both
// lists in step, or a field is dropped on the way.
void userAccountToSoap(const UserAccount& source, ns3__UserAccount& target) {
    target.userId = source.userId;
    target.manualPersonId = source.manualPersonId;
    target.language = unicodeStringToUtf8(source.language);
    target.timeZoneName = unicodeStringToUtf8(source.timeZoneName);
    for (const QString& role : source.roles)
        target.role.push_back(unicodeStringToUtf8(role));
    target.firstName = newText(source.firstName);
    target.lastName = newText(source.lastName);
    target.email = newText(source.email);
    target.phoneCountryCode = newText(source.phoneCountryCode);
    target.phone = newText(source.phone);
    target.personName = newText(source.personName);
    target.allowAdvertising = newValue<bool>(source.allowAdvertising);
    target.personnelGroupId = newValue<LONG64>(source.personnelGroupId);
    target.lastLoginTime = newValue<LONG64>(source.lastLoginTime);
    target.expirationDate = newValue<LONG64>(source.expirationDate);
}

// Must cover the six texts and four values that userAccountToSoap allocates.
void freeSoapUserAccount(ns3__UserAccount& message) {
    for (std::string** text : {&message.firstName, &message.lastName, &message.email,
                               &message.phoneCountryCode, &message.phone, &message.personName})
        deleteAndClear(*text);
    // A pointer to bool, allocated even for false, so it is released like the numbers.
    deleteAndClear(message.allowAdvertising);
    deleteAndClear(message.personnelGroupId);
    deleteAndClear(message.lastLoginTime);
    deleteAndClear(message.expirationDate);
}

namespace {

// Keeps a missing time apart from time zero: null gives no value, whereas a pointer to 0 is
// converted like any other number.
std::optional<TDateTime> dateTime(const LONG64* epochMs) {
    if (!epochMs)
        return std::nullopt;
    return epochMsToDateTime(*epochMs);
}

// The members that the list item and the full assessment share.
template <class Message> void assessmentCommonFromSoap(const Message& source, Assessment& target) {
    // One template serves both message types because it relies only on equal member names. A field
    // may be added here only if both messages have it.
    target.assessmentId = source.assessmentId;
    target.status = utf8ToUnicodeString(source.status);
    target.authorId = value<std::int64_t>(source.authorId);
    target.assistantId = value<std::int64_t>(source.assistantId);
    target.groupAssessmentId = value<std::int64_t>(source.groupAssessmentId);
    // The range is held by value in these messages, so it is converted without a null check,
    // unlike the range of a group assessment.
    target.measurementsFrom = epochMsToDateTime(source.measurementsFrom);
    target.measurementsTo = epochMsToDateTime(source.measurementsTo);
    target.userId = source.userId;
    target.nameOfUser = text(source.nameOfUser);
    target.deviceName = text(source.deviceName);
}

} // namespace

void assessmentFromSoap(const ns3__Assessment& source, Assessment& target) {
    assessmentCommonFromSoap(source, target);
    // The creation time is the only one in these mappings that is also shifted from UTC to local
    // time. When it is absent, the record keeps its default.
    if (source.creationTime)
        target.creationTime = utcToLocalDateTime(epochMsToDateTime(*source.creationTime));
    target.notes = text(source.notes);
    // Converted without the shift to local time that the creation time gets.
    target.measurementStartTime = dateTime(source.measurementStartTimeTz);
    target.profileTask = text(source.profileTask);
    target.journalTask = text(source.journalTask);
    target.measurementsTask = text(source.measurementsTask);
    target.createReportsTask = text(source.createReportsTask);
    target.prequestionnaireTask = text(source.prequestionnaireTask);
}

// Fills only the shared part. Notes, tasks, creation time and measurement start stay at their
// defaults, which here means "not in the list" and not "empty on the server".
void assessmentListItemFromSoap(const _ns3__GetAssessmentsResponse_assessment& source, Assessment& target) {
    assessmentCommonFromSoap(source, target);
}

void groupAssessmentFromSoap(const _ns3__GetGroupAssessmentsResponse_GroupAssessment& source,
                             GroupAssessment& target) {
    target.groupAssessmentId = source.groupAssessmentId;
    target.name = utf8ToUnicodeString(source.name);
    target.status = utf8ToUnicodeString(source.status);
    target.size = source.size;
    target.devicesAssociated = source.devicesAssociated;
    target.projectId = value<std::int64_t>(source.projectId);
    target.projectName = text(source.projectName);
    // Both ends are optional here and are checked separately, so a group may have a start without
    // an end.
    target.measurementsFrom = dateTime(source.measurementsFrom);
    target.measurementsTo = dateTime(source.measurementsTo);
}

// Sets up one header for a stored measurement, with the ids of the assessments it is linked to.
void rriHeaderFromSoap(const ns3__MeasurementHeader& source, RriHeader& target) {
    target.measurementId = source.measurementId;
    target.rriLength = source.rriLength;
    target.dataSum = source.dataSum;
    // A zero start is "unknown": it stays at the record's default rather than 1970-01-01.
    if (source.startTimeTz != 0)
        target.startTime = epochMsToDateTime(source.startTimeTz);
    // Null entries and entries without an assessment id are skipped, and the order is kept. Links
    // with the ids 5, none and 7 give 5 and 7, so positions in the two lists need not agree.
    for (const ns3__Analysis* analysis : source.association)
        if (analysis && analysis->assessmentId)
            target.assessmentIds.push_back(*analysis->assessmentId);
}

void reserveeFromSoap(const ns3__Reservee& source, ReserveeDevice& target) {
    target.userId = source.userId;
    target.deviceName = utf8ToUnicodeString(source.deviceName);
    target.user = utf8ToUnicodeString(source.user);
    // Converted whatever its value: a zero date gets no special treatment, unlike the start time
    // of a measurement header.
    target.date = epochMsToDateTime(source.date);
    target.assessmentId = value<std::int64_t>(source.assessmentId);
}
