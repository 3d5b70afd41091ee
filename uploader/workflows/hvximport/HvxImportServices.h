#pragma once

#include "webservice/ServerRecords.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct IbiDataElement;
struct JournalMarker;
struct JournalNote;
struct PersonalInfo;

// The service calls of the HVX import. Each start takes its own two continuations and returns
// whether it was accepted: a start made while another service operation runs is refused, starts
// nothing and is followed by no continuation. After an accepted start exactly one continuation
// runs later on the user-interface thread; the objects passed by pointer stay in use until then.
class HvxImportServices {
public:
    using Continuation = std::function<void()>;

    virtual ~HvxImportServices() = default;

    // Persons of any kind matching the non-empty names and the birth date; one new User per
    // person is appended in the service's order and the caller owns them.
    virtual bool getUsers(const QString* firstName, const QString* lastName, const TDateTime* birthDate,
                          std::vector<User*>* users, Continuation onSuccess, Continuation onFailure) = 0;
    // Creates the person; ok is true and newUserId set only when the service returned exactly one
    // person without a fault.
    virtual bool updateUser(const User* user, std::int64_t* newUserId, bool* ok, Continuation onSuccess,
                            Continuation onFailure) = 0;
    // The present values of the record for that person; fails on a fault.
    virtual bool setPersonalInfo(std::int64_t userId, const PersonalInfo* info, Continuation onSuccess,
                                 Continuation onFailure) = 0;
    // The measurements for the person, without assessment or recorder; a reply with a fault
    // element counts as sent.
    virtual bool uploadMeasurements(const std::int64_t* userId, const std::vector<IbiDataElement>* logs,
                                    Continuation onSuccess, Continuation onFailure) = 0;
    // The person's journal markers and notes in one call.
    virtual bool createJournalMarkers(const std::int64_t* userId, const std::vector<JournalMarker*>* markers,
                                      const std::vector<JournalNote*>* notes, Continuation onSuccess,
                                      Continuation onFailure) = 0;
};
