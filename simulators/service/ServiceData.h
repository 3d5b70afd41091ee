/*
 * Holds the plain records that the service's operations read and change, gathered in one
 * ServiceData value. Records refer to each other by numeric id rather than by pointer, so the
 * vectors may grow without breaking a link; the find functions turn a key into a pointer for short
 * use. An empty optional means that the value was not given, as opposed to an empty text or zero.
 * Nothing here locks, so shared access has to happen under the service's lock.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The loopback analysis service's in-memory store. Texts are UTF-8, times epoch milliseconds.
namespace analysis {

struct Account {
    std::int64_t userId = 0;
    std::string username;
    std::string password;
    std::string firstName;
    std::string lastName;
    std::string email;
    std::string language = "en";
    std::string timeZoneName;
    int timeZoneOffset = 0; // minutes, local = UTC + offset
    std::vector<std::string> roles;
};

// setPersonalInfo writes these as one set: a member missing from its request becomes empty here.
struct PersonDetails {
    std::optional<std::int64_t> birthDate;
    std::optional<bool> isMale;
    std::optional<double> height, weight, maxHR, minHR, maxVO2;
    std::optional<int> activityClass;
    std::optional<std::string> notes, medication;
};

// Persons and accounts are separate lists tied by userId alone. An account may have no person, and
// then setPersonalInfo without a user id finds nobody.
struct Person {
    std::int64_t userId = 0;
    std::optional<std::string> username, firstName, lastName, personName, email;
    bool manualPersonId = false;
    std::vector<std::string> roles;
    std::optional<std::int64_t> birthDate; // the day, epoch milliseconds
    PersonDetails details;
};

struct Assessment {
    std::int64_t assessmentId = 0;
    std::int64_t userId = 0;
    std::string status = "None";
    std::optional<std::int64_t> groupAssessmentId, authorId, assistantId, creationTime,
        measurementStartTimeTz;
    std::int64_t measurementsFrom = 0, measurementsTo = 0;
    std::optional<std::string> notes, deviceName;
    // This list, not Measurement::assessmentId, decides which analyses a measurement header shows.
    // createMeasurements appends to it and setAssessmentMeasurements replaces it.
    std::vector<std::int64_t> measurementIds;
};

struct GroupAssessment {
    std::int64_t groupAssessmentId = 0;
    std::optional<std::int64_t> projectId;
    std::string name;
    std::optional<std::string> projectName;
    std::string status = "None";
    int size = 0;
    std::optional<std::int64_t> measurementsFrom, measurementsTo;
};

// One record per assignment of a device; setAssessmentDevice appends, so several records can name
// the same device.
struct Reservation {
    std::string deviceName;
    std::int64_t userId = 0;
    std::optional<std::int64_t> assessmentId;
    std::int64_t date = 0;
};

// One accelerometer axis as the service decoded it.
struct DecodedSeries {
    std::string type;
    std::optional<double> sampling;
    std::optional<int> range;
    std::vector<std::uint8_t> packed; // the inflated bytes
    std::vector<int> values;          // 8- or 16-bit samples by the type's name
};

struct Measurement {
    std::int64_t measurementId = 0;
    std::int64_t userId = 0;
    std::optional<std::int64_t> assessmentId;
    std::int64_t startTimeTz = 0;
    std::optional<std::string> deviceName;
    std::optional<int> deviceMajorVersion, deviceMinorVersion;
    std::vector<std::uint16_t> rr;
    std::vector<DecodedSeries> series;
    bool edited = false;
};

// Markers and notes share this type, told apart by isNote. A note leaves endTime, type,
// description and quality at their defaults, and a marker leaves text and alcoholUnits empty.
struct JournalEntry {
    std::int64_t userId = 0;
    bool isNote = false;
    std::int64_t id = 0;
    std::int64_t time = 0, endTime = 0; // note: date in time
    std::string type;
    std::optional<std::string> description, quality, text;
    std::optional<int> alcoholUnits;
};

struct DeviceStatistics {
    std::string name;
    int measurementCount = 0;
    std::int64_t totalDuration = 0;
};

struct ServiceData {
    std::vector<Account> accounts;
    std::vector<Person> persons;
    std::vector<Assessment> assessments;
    std::vector<GroupAssessment> groupAssessments;
    std::vector<Reservation> reservations;
    std::vector<Measurement> measurements;
    std::vector<JournalEntry> journal;
    std::vector<DeviceStatistics> deviceStatistics;
    std::map<int, std::vector<std::string>> timeZoneNames; // by offset in minutes
    std::string latestVersion = "3.1.2.0";
    std::string minimumVersion = "3.0.0.0";
    std::string updateUrl = "https://zeredira.havelmoor.example/download/uploader";
    std::optional<std::int64_t> fixedServerTime; // epoch ms; the real clock when absent
    std::int64_t nextId = 1000;

    Account* findAccount(const std::string& username);
    Person* findPerson(std::int64_t userId);
    Assessment* findAssessment(std::int64_t assessmentId);
    // One counter serves persons, measurements and journal entries, so their new ids do not
    // overlap. The first id handed out is nextId itself, 1000 by default.
    std::int64_t newId() { return nextId++; }
};

// Reads a data set from a JSON file (see README.md). Throws std::runtime_error on a bad file.
ServiceData loadServiceData(const std::string& path);

} // namespace analysis
