#pragma once

#include "platform/core/DateTime.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The records the windows and workflows work with in place of the message classes. Optional
// values are std::optional (absent = not sent / not received); copies are deep. List operations
// append records allocated with new to the caller's vector, and the caller deletes them.

// An assessment's status and its task states: not started, incomplete, complete.
extern const QString None;
extern const QString Some;
extern const QString All;

// A user of the analysis service as the user search and the user update carry it.
struct User {
    std::int64_t userId = 0;
    bool manualPersonId = false;
    std::optional<QString> address1;
    std::optional<QString> address2;
    std::optional<QString> address3;
    std::optional<QString> country;
    std::optional<QString> email;
    std::optional<QString> employer;
    std::optional<QString> firstName;
    std::optional<QString> landlinePhone;
    std::optional<QString> landlinePhoneCountryCode;
    std::optional<QString> lastName;
    std::optional<QString> personName;
    std::optional<QString> phone;
    std::optional<QString> phoneCountryCode;
    std::optional<QString> postCode;
    std::optional<QString> town;
    std::optional<QString> username;
    std::optional<std::int64_t> expirationDate; // epoch milliseconds as the server sends them
    std::optional<std::int64_t> personnelGroupId;
    std::vector<QString> roles;
};

// The account that is logged in.
struct UserAccount {
    std::int64_t userId = 0;
    std::optional<std::int64_t> personnelGroupId;
    std::optional<std::int64_t> lastLoginTime;  // epoch milliseconds as the server sends them
    std::optional<std::int64_t> expirationDate; // epoch milliseconds as the server sends them
    bool manualPersonId = false;
    std::optional<bool> allowAdvertising;
    QString language;
    QString timeZoneName;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> email;
    std::optional<QString> phoneCountryCode;
    std::optional<QString> phone;
    std::optional<QString> personName;
    std::vector<QString> roles;
};

// One assessment of a user.
struct Assessment {
    std::int64_t assessmentId = 0;
    QString status; // None, Some or All
    std::optional<std::int64_t> authorId;
    std::optional<std::int64_t> assistantId;
    std::optional<std::int64_t> groupAssessmentId;
    TDateTime measurementsFrom;
    TDateTime measurementsTo;
    std::optional<TDateTime> creationTime; // local time of this computer
    std::optional<QString> notes;
    std::optional<TDateTime> measurementStartTime;
    std::int64_t userId = 0;
    std::optional<QString> nameOfUser;
    std::optional<QString> deviceName;
    std::optional<QString> profileTask;
    std::optional<QString> journalTask;
    std::optional<QString> measurementsTask;
    std::optional<QString> createReportsTask;
    std::optional<QString> prequestionnaireTask;
};

// One assessment of a project group.
struct GroupAssessment {
    QString name;
    QString status;
    int size = 0;
    int devicesAssociated = 0;
    std::int64_t groupAssessmentId = 0;
    std::optional<std::int64_t> projectId;
    std::optional<QString> projectName;
    std::optional<TDateTime> measurementsFrom;
    std::optional<TDateTime> measurementsTo;
};

// One measurement that the server already holds for a user.
struct RriHeader {
    std::int64_t measurementId = 0;
    std::int64_t rriLength = 0;
    std::int64_t dataSum = 0; // sum of the RR intervals in ms: the measurement's duration
    TDateTime startTime;
    std::vector<std::int64_t> assessmentIds;
};

// One reservation of a recorder for a user.
struct ReserveeDevice {
    std::int64_t userId = 0;
    QString deviceName;
    QString user;
    TDateTime date;
    std::optional<std::int64_t> assessmentId;
};
