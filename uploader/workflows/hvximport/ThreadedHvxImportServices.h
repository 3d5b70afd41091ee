/*
 * Adapts the program's asynchronous front to the interface the HVX import calls, so the same flow
 * can run against the front or against a test's own implementation.
 */
#pragma once

#include "workflows/hvximport/HvxImportServices.h"

// A forward declaration is enough, as the class holds just a reference.
class ThreadedWSApi;

// The HVX import's service calls through the program's asynchronous front.
class ThreadedHvxImportServices : public HvxImportServices {
public:
    // Takes no ownership: the front has to outlive this object.
    explicit ThreadedHvxImportServices(ThreadedWSApi& front) : front_(front) {}

    // Over ThreadedWSApi::global().
    static ThreadedHvxImportServices& global();

    // A false result is a start that was refused, which the flow treats like a failed call.
    bool getUsers(const QString* firstName, const QString* lastName, const TDateTime* birthDate,
                  std::vector<User*>* users, Continuation onSuccess, Continuation onFailure) override;
    bool updateUser(const User* user, std::int64_t* newUserId, bool* ok, Continuation onSuccess,
                    Continuation onFailure) override;
    bool setPersonalInfo(std::int64_t userId, const PersonalInfo* info, Continuation onSuccess,
                         Continuation onFailure) override;
    bool uploadMeasurements(const std::int64_t* userId, const std::vector<IbiDataElement>* logs,
                            Continuation onSuccess, Continuation onFailure) override;
    bool createJournalMarkers(const std::int64_t* userId, const std::vector<JournalMarker*>* markers,
                              const std::vector<JournalNote*>* notes, Continuation onSuccess,
                              Continuation onFailure) override;

private:
    ThreadedWSApi& front_;
};
