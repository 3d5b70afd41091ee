/*
 * Looks records up in the store and fills a new store from a JSON file. loadServiceData takes the
 * root object and hands its arrays to list, whose callbacks build one record per element with the
 * small typed readers. A missing key is tolerated and becomes an empty optional, a fallback or an
 * empty list, while an unreadable file or a root that is not an object throws. Measurements,
 * journal entries and device statistics are not read and start empty.
 */
#include "simulators/service/ServiceData.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <stdexcept>

namespace analysis {
namespace {

// The fallback covers a missing key alone. A key that holds null or a number yields an empty text,
// because toString() does not convert other JSON types.
std::string text(const QJsonObject& object, const char* key, const std::string& fallback = {}) {
    return object.contains(QLatin1String(key)) ? object.value(QLatin1String(key)).toString().toStdString()
                                               : fallback;
}

std::optional<std::string> optionalText(const QJsonObject& object, const char* key) {
    if (!object.contains(QLatin1String(key)))
        return std::nullopt;
    return object.value(QLatin1String(key)).toString().toStdString();
}

// JSON numbers arrive as doubles, which hold integers exactly up to 2^53, ample for epoch
// milliseconds. A present value that is not a number gives 0, not nullopt.
std::optional<std::int64_t> optionalNumber(const QJsonObject& object, const char* key) {
    if (!object.contains(QLatin1String(key)))
        return std::nullopt;
    return static_cast<std::int64_t>(object.value(QLatin1String(key)).toDouble());
}

std::int64_t number(const QJsonObject& object, const char* key, std::int64_t fallback = 0) {
    return optionalNumber(object, key).value_or(fallback);
}

std::vector<std::string> texts(const QJsonObject& object, const char* key) {
    std::vector<std::string> result;
    // A missing key gives an undefined value, whose toArray() is empty, so the loop body does not
    // run.
    for (const QJsonValue& value : object.value(QLatin1String(key)).toArray())
        result.push_back(value.toString().toStdString());
    return result;
}

template <class Item, class Read>
std::vector<Item> list(const QJsonObject& root, const char* key, Read read) {
    // Item has to be named by the caller, while Read is deduced from the lambda. An array element
    // that is not an object is read as an empty one and still adds a record, filled with
    // fallbacks.
    std::vector<Item> result;
    for (const QJsonValue& value : root.value(QLatin1String(key)).toArray())
        result.push_back(read(value.toObject()));
    return result;
}

} // namespace

// The match is exact, including case. The pointer leads into the vector and goes stale as soon as
// accounts grows; the same holds for the two lookups below and their vectors.
Account* ServiceData::findAccount(const std::string& username) {
    auto it = std::find_if(accounts.begin(), accounts.end(),
                           [&](const Account& a) { return a.username == username; });
    return it == accounts.end() ? nullptr : &*it;
}

Person* ServiceData::findPerson(std::int64_t userId) {
    auto it =
        std::find_if(persons.begin(), persons.end(), [&](const Person& p) { return p.userId == userId; });
    return it == persons.end() ? nullptr : &*it;
}

Assessment* ServiceData::findAssessment(std::int64_t assessmentId) {
    auto it = std::find_if(assessments.begin(), assessments.end(),
                           [&](const Assessment& a) { return a.assessmentId == assessmentId; });
    return it == assessments.end() ? nullptr : &*it;
}

ServiceData loadServiceData(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // This one test catches both a parse failure, which leaves a null document, and valid JSON
    // whose root is an array.
    if (!document.isObject())
        throw std::runtime_error(path + ": " + error.errorString().toStdString());
    const QJsonObject root = document.object();
    ServiceData data;
    data.accounts = list<Account>(root, "accounts", [](const QJsonObject& o) {
        Account a;
        a.userId = number(o, "userId");
        a.username = text(o, "username");
        a.password = text(o, "password");
        a.firstName = text(o, "firstName");
        a.lastName = text(o, "lastName");
        a.email = text(o, "email");
        // The assignment replaces the default that Account sets itself, so the fallback has to be
        // repeated here.
        a.language = text(o, "language", "en");
        a.timeZoneName = text(o, "timeZoneName");
        a.timeZoneOffset = static_cast<int>(number(o, "timeZoneOffset"));
        a.roles = texts(o, "roles");
        return a;
    });
    data.persons = list<Person>(root, "persons", [](const QJsonObject& o) {
        Person p;
        p.userId = number(o, "userId");
        // The optional reader keeps a missing name apart from an empty one: getUsers leaves out
        // the element for the first and sends an empty element for the second.
        p.username = optionalText(o, "username");
        p.firstName = optionalText(o, "firstName");
        p.lastName = optionalText(o, "lastName");
        p.personName = optionalText(o, "personName");
        p.email = optionalText(o, "email");
        p.manualPersonId = o.value(QLatin1String("manualPersonId")).toBool();
        p.roles = texts(o, "roles");
        p.birthDate = optionalNumber(o, "birthDate");
        return p;
    });
    data.assessments = list<Assessment>(root, "assessments", [](const QJsonObject& o) {
        Assessment a;
        a.assessmentId = number(o, "assessmentId");
        a.userId = number(o, "userId");
        a.status = text(o, "status", "None");
        a.groupAssessmentId = optionalNumber(o, "groupAssessmentId");
        a.authorId = optionalNumber(o, "authorId");
        a.creationTime = optionalNumber(o, "creationTime");
        a.measurementsFrom = number(o, "measurementsFrom");
        a.measurementsTo = number(o, "measurementsTo");
        a.notes = optionalText(o, "notes");
        a.deviceName = optionalText(o, "deviceName");
        return a;
    });
    data.groupAssessments = list<GroupAssessment>(root, "groupAssessments", [](const QJsonObject& o) {
        GroupAssessment g;
        g.groupAssessmentId = number(o, "groupAssessmentId");
        g.projectId = optionalNumber(o, "projectId");
        g.name = text(o, "name");
        g.projectName = optionalText(o, "projectName");
        g.status = text(o, "status", "None");
        g.size = static_cast<int>(number(o, "size"));
        g.measurementsFrom = optionalNumber(o, "measurementsFrom");
        g.measurementsTo = optionalNumber(o, "measurementsTo");
        return g;
    });
    data.reservations = list<Reservation>(root, "reservations", [](const QJsonObject& o) {
        Reservation r;
        r.deviceName = text(o, "deviceName");
        r.userId = number(o, "userId");
        r.assessmentId = optionalNumber(o, "assessmentId");
        r.date = number(o, "date");
        return r;
    });
    const QJsonObject zones = root.value(QLatin1String("timeZoneNames")).toObject();
    // JSON keys are texts, so the offset is parsed from the key: "120" fills timeZoneNames[120]. A
    // key that is not a number parses as 0 and its names join those of offset 0.
    for (auto it = zones.begin(); it != zones.end(); ++it)
        for (const QJsonValue& name : it.value().toArray())
            data.timeZoneNames[it.key().toInt()].push_back(name.toString().toStdString());
    // The store's built-in values serve as fallbacks, so a file may override any of these three or
    // none.
    data.latestVersion = text(root, "latestVersion", data.latestVersion);
    data.minimumVersion = text(root, "minimumVersion", data.minimumVersion);
    // Nothing compares nextId with the ids read above. A file with ids of 1000 or more needs its
    // own, higher nextId to keep new ids unique.
    data.nextId = number(root, "nextId", data.nextId);
    return data;
}

} // namespace analysis
