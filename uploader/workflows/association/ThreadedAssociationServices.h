#pragma once

#include "workflows/association/AssociationServices.h"

class ThreadedWSApi;

// The association windows' service calls through the program's asynchronous front.
class ThreadedAssociationServices : public AssociationServices {
public:
    explicit ThreadedAssociationServices(ThreadedWSApi& front) : front_(front) {}

    // Over ThreadedWSApi::global().
    static ThreadedAssociationServices& global();

    bool getPersonnel(std::vector<User*>* personnel, Continuation onSuccess, Continuation onFailure) override;
    bool getReservees(const std::vector<QString>* deviceNames, std::vector<ReserveeDevice*>* reservees,
                      Continuation onSuccess, Continuation onFailure) override;
    bool getAssessment(const std::int64_t* assessmentId, Assessment* assessment, Continuation onSuccess,
                       Continuation onFailure) override;
    bool setAssessmentMeasurements(const std::int64_t* assessmentId,
                                   const std::vector<std::int64_t>* measurementIds, Continuation onSuccess,
                                   Continuation onFailure) override;

    ServiceFailure lastFailure() const override;

private:
    // Hands the continuations to the front; a start it refuses leaves the running call's alone.
    template <class Start> bool start(Start&& startCall, Continuation onSuccess, Continuation onFailure);

    ThreadedWSApi& front_;
};
