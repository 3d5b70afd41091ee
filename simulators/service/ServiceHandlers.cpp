// The two services' operations over the store, and the loop that serves one connection.
#include "simulators/service/SeriesDecoding.h"
#include "simulators/service/ServiceCore.h"
#include "soapAccountServiceBindingService.h"
#include "soapExternalUploader63ServiceBindingService.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace analysis {
namespace {

// Keep-alive lets one connection carry several requests, and the UTF flag makes std::string
// members hold UTF-8, as the store does.
constexpr soap_mode kServiceMode = SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING;

// Copies a value into context memory for an optional response member. That memory is freed by
// soap_end without running destructors, so T must be a plain type such as bool, int or a 64-bit
// number; texts go through text() instead.
template <class T> T* value(struct soap* soap, T v) {
    T* p = static_cast<T*>(soap_malloc(soap, sizeof(T)));
    *p = v;
    return p;
}

// An empty optional becomes a null pointer, and gSOAP leaves the element of a null member out of
// the response.
template <class T> T* value(struct soap* soap, const std::optional<T>& v) {
    return v ? value(soap, *v) : nullptr;
}

// The string is managed by the context. A response must not point into the store: gSOAP writes it
// after the operation has returned, when the frame and its hold on the lock are gone.
std::string* text(struct soap* soap, const std::string& v) {
    std::string* p = soap_new_std__string(soap);
    *p = v;
    return p;
}

std::string* text(struct soap* soap, const std::optional<std::string>& v) {
    return v ? text(soap, *v) : nullptr;
}

// The reverse of value(): a missing request element, seen as a null pointer, becomes an empty
// optional, and a present one is copied out of the request's memory.
template <class T> std::optional<T> optional(const T* p) {
    return p ? std::optional<T>(*p) : std::nullopt;
}

// Fills the fault element of a response that has one when the script asks for it.
template <class Response> int answer(CallFrame& frame, Response* response, struct soap* soap) {
    // Response types without a fault member skip this block at compile time, so a scripted fault
    // element has no effect on them and they give the store's answer.
    if constexpr (requires { response->fault; }) {
        if (frame.faultElementWanted()) {
            // This replaces a fault that the operation has set itself, for example UserNotFound in
            // resendPassword. With no scripted text, the type stays unset.
            response->fault = soap_new_ns1__Fault(soap);
            response->fault->className = "ScriptedFault";
            if (!frame.faultType().empty())
                response->fault->type = text(soap, frame.faultType());
        }
    }
    return frame.finish();
}

// The member is taken by reference because the pointer in the response itself has to change.
void setFault(struct soap* soap, ns1__Fault*& member, const std::string& type) {
    member = soap_new_ns1__Fault(soap);
    member->className = "ServiceFault";
    member->type = text(soap, type);
}

// The service refuses the request with a fault element of the given type.
template <class Response>
int failWith(CallFrame& frame, Response* response, struct soap* soap, const char* type) {
    // This path bypasses answer(), so a refusal by the service keeps its own type even when a
    // fault element is scripted. It still passes through finish(), where a scripted drop takes
    // effect.
    setFault(soap, response->fault, type);
    return frame.finish();
}

// A fixed time in the store makes answers repeatable; without one the system clock is used.
std::int64_t nowMs(const ServiceData& data) {
    if (data.fixedServerTime)
        return *data.fixedServerTime;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Splits a version at its dots so that parts compare as numbers: "3.10" gives {3, 10}, which is
// above {3, 9}, whereas the plain texts would order the other way. A part that is not a number
// counts as 0.
std::vector<int> versionParts(const std::string& version) {
    std::vector<int> parts;
    size_t start = 0;
    // The bound is inclusive so that an empty text or a trailing dot still yields a part: "3."
    // gives {3, 0}. substr accepts a start equal to the size.
    while (start <= version.size()) {
        const size_t dot = version.find('.', start);
        // Without a further dot, the length computed from npos is huge and substr cuts it at the
        // end of the text.
        parts.push_back(std::atoi(version.substr(start, dot - start).c_str()));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return parts;
}

// An absent text matches nothing, not even an empty needle, while an empty needle matches any text
// that is present.
bool containsIgnoringCase(const std::optional<std::string>& haystack, const std::string& needle) {
    if (!haystack)
        return false;
    auto lower = [](std::string s) {
        // Works byte by byte, so letters that take several bytes in UTF-8 are not folded. The
        // unsigned char parameter matters, since tolower is undefined for negative values.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    return lower(*haystack).find(lower(needle)) != std::string::npos;
}

// An operation of the service definition that this service does not serve: the peer learns which
// one it called, and the connection goes on.
int notServed(struct soap* soap, const char* service, const std::string& qualifiedName) {
    // The frame gets the name without its prefix, so "ns2:sendMail" is passed as "sendMail".
    // Without a colon, npos + 1 wraps to 0 and the whole name is kept. No account is required, so
    // the fault does not depend on the credentials.
    CallFrame frame(soap, service, qualifiedName.substr(qualifiedName.find(':') + 1).c_str(), false);
    if (frame.status())
        return frame.status();
    const std::string text = "The loopback service does not serve the operation " + qualifiedName;
    // The text is copied into context memory because serveConnection sends the fault after this
    // function's string is gone.
    return soap_sender_fault(soap, soap_strdup(soap, text.c_str()), nullptr);
}

// Serves the account operations for one request at a time: serveConnection builds it when the
// uploader service does not know the element. The served operations follow one pattern, which new
// ones should keep: open a CallFrame, return its status if that is not zero, fill the response and
// leave through answer(). They pass false for requireAccount, so a caller without valid
// credentials still reaches them.
class AccountHandler : public AccountServiceBindingService {
public:
    explicit AccountHandler(const struct soap& context) : AccountServiceBindingService(context) {}

    int checkVersion(ns2__CheckVersionRequest* request, ns2__CheckVersionResponse* response) override {
        CallFrame frame(this, "account", "checkVersion", false);
        if (frame.status())
            return frame.status();
        const ServiceData& data = frame.data();
        const auto client = versionParts(request->clientVersion);
        if (client < versionParts(data.minimumVersion))
            response->status = "Unsupported";
        else if (client < versionParts(data.latestVersion))
            response->status = "OutOfDate";
        else
            response->status = "Current";
        if (response->status != "Current")
            response->updateUrl = text(this, data.updateUrl);
        return answer(frame, response, this);
    }

    int getTimeZoneNames(ns2__GetTimeZoneNamesRequest* request,
                         ns2__GetTimeZoneNamesResponse* response) override {
        CallFrame frame(this, "account", "getTimeZoneNames", false);
        if (frame.status())
            return frame.status();
        // A request without an offset asks for offset 0. An offset the store does not know gives
        // an empty list, not a fault.
        if (auto found =
                frame.data().timeZoneNames.find(request->timeZoneOffset ? *request->timeZoneOffset : 0);
            found != frame.data().timeZoneNames.end())
            response->timeZoneName = found->second;
        return answer(frame, response, this);
    }

    int isAccountValid(ns2__IsAccountValidRequest*, ns2__IsAccountValidResponse* response) override {
        CallFrame frame(this, "account", "isAccountValid", false);
        if (frame.status())
            return frame.status();
        // Wrong credentials are an ordinary result here. Requiring an account in the frame would
        // turn them into a refusal before this line.
        response->status = frame.account() ? "Valid" : "Invalid credentials";
        return answer(frame, response, this);
    }

    int resendPassword(ns2__ResendPasswordRequest* request, ns2__ResendPasswordResponse* response) override {
        CallFrame frame(this, "account", "resendPassword", false);
        if (frame.status())
            return frame.status();
        // Nothing is sent to the user; the operation just reports whether it could be. An unknown
        // name and an account without an e-mail address have separate fault types, and success is
        // a response without a fault.
        const Account* account = frame.data().findAccount(request->username);
        if (!account)
            setFault(this, response->fault, "UserNotFound");
        else if (account->email.empty())
            setFault(this, response->fault, "Email");
        return answer(frame, response, this);
    }

    // Declared by the service definition, not served here.
    int checkUsernameAvailability(ns2__CheckUsernameAvailabilityRequest*,
                                  ns2__CheckUsernameAvailabilityResponse*) override {
        return notServed(this, "account", "ns2:checkUsernameAvailability");
    }
    int getCustomerInfo(ns2__GetCustomerInfoRequest*, ns2__GetCustomerInfoResponse*) override {
        return notServed(this, "account", "ns2:getCustomerInfo");
    }
    int getCustomisation(ns2__GetCustomisationRequest*, ns2__GetCustomisationResponse*) override {
        return notServed(this, "account", "ns2:getCustomisation");
    }
    int getPersonnelGroups(ns2__GetPersonnelGroupsRequest*, ns2__GetPersonnelGroupsResponse*) override {
        return notServed(this, "account", "ns2:getPersonnelGroups");
    }
    int getPreferences(ns2__GetPreferencesRequest*, ns2__GetPreferencesResponse*) override {
        return notServed(this, "account", "ns2:getPreferences");
    }
    int getServerTime(ns2__GetServerTimeRequest*, ns2__GetServerTimeResponse*) override {
        return notServed(this, "account", "ns2:getServerTime");
    }
    int getUserInfo(ns2__GetUserInfoRequest*, ns2__GetUserInfoResponse*) override {
        return notServed(this, "account", "ns2:getUserInfo");
    }
    int getVersionNumber(ns2__GetVersionNumberRequest*, ns2__GetVersionNumberResponse*) override {
        return notServed(this, "account", "ns2:getVersionNumber");
    }
    int sendMail(ns2__SendMailRequest*, ns2__SendMailResponse*) override {
        return notServed(this, "account", "ns2:sendMail");
    }
    int setPreferences(ns2__SetPreferencesRequest*, ns2__SetPreferencesResponse*) override {
        return notServed(this, "account", "ns2:setPreferences");
    }
    int setUserInfo(ns2__SetUserInfoRequest*, ns2__SetUserInfoResponse*) override {
        return notServed(this, "account", "ns2:setUserInfo");
    }
};

// Serves the uploader operations and is also the context type for the acceptor and its
// connections. Its served operations require an account, so past the status check frame.account()
// can be dereferenced. Requests change the store in place, and what they return is copied into
// context memory or into the response.
class UploaderHandler : public ExternalUploader63ServiceBindingService {
public:
    // Takes over the settings of an existing context, which is how a connection gets its handler;
    // the constructor without arguments makes the first one, with the service's mode.
    explicit UploaderHandler(const struct soap& context) : ExternalUploader63ServiceBindingService(context) {}
    UploaderHandler() : ExternalUploader63ServiceBindingService(kServiceMode) {}

    int getUserInfo(ns3__GetUserInfoRequest*, ns3__GetUserInfoResponse* response) override {
        CallFrame frame(this, "uploader", "getUserInfo", true);
        if (frame.status())
            return frame.status();
        // The frame's account is its own copy of the stored one, good for reading. An operation
        // that changes the account has to look it up in the store, as setUserInfo does.
        const Account& account = *frame.account();
        auto* info = soap_new_ns3__UserAccount(this);
        info->userId = account.userId;
        info->firstName = text(this, account.firstName);
        info->lastName = text(this, account.lastName);
        info->email = text(this, account.email);
        info->language = account.language;
        info->timeZoneName = account.timeZoneName;
        info->role = account.roles;
        response->userAccount = info;
        // The time comes from the store's clock, so a fixed server time shows here as well.
        response->currentTime = nowMs(frame.data());
        response->timeZoneOffset = account.timeZoneOffset;
        return answer(frame, response, this);
    }

    int setUserInfo(ns3__SetUserInfoRequest* request, ns3__SetUserInfoResponse* response) override {
        CallFrame frame(this, "uploader", "setUserInfo", true);
        if (frame.status())
            return frame.status();
        // Changes must go to the stored account, because frame.account() is a copy that ends with
        // the frame. The refusals below come before the first assignment, so a refused request
        // leaves the account as it was.
        Account* account = frame.data().findAccount(frame.account()->username);
        if (request->newPassword && request->newPassword->empty())
            return failWith(frame, response, this, "InvalidPassword");
        // Sending the present name again is allowed; without the first comparison the account
        // would be found as its own rival.
        if (request->username && *request->username != account->username &&
            frame.data().findAccount(*request->username))
            return failWith(frame, response, this, "UsernameTaken");
        // Credentials are checked against the store, so the client's next request has to use the
        // new name and password.
        if (request->username)
            account->username = *request->username;
        if (request->newPassword)
            account->password = *request->newPassword;
        // A missing name or e-mail address keeps the stored one. The time zone name is not
        // optional in the message and is always taken over; language, offset and roles are not
        // changed here.
        if (const ns3__UserAccount* info = request->userAccount) {
            account->firstName = info->firstName ? *info->firstName : account->firstName;
            account->lastName = info->lastName ? *info->lastName : account->lastName;
            account->email = info->email ? *info->email : account->email;
            account->timeZoneName = info->timeZoneName;
        }
        return answer(frame, response, this);
    }

    // Creates or overwrites persons in request order. A user id of 0 asks for a new person and any
    // other id must exist. Because entries are stored one by one, a name given to an earlier entry
    // already counts as taken when a later one is checked.
    int updateUser(ns3__UpdateUserRequest* request, ns3__UpdateUserResponse* response) override {
        CallFrame frame(this, "uploader", "updateUser", true);
        if (frame.status())
            return frame.status();
        ServiceData& data = frame.data();
        response->user = soap_new_std__vectorTemplateOf_ns3__UpdateUserResponse_user(this);
        for (const ns3__User* user : request->users) {
            if (!user)
                continue;
            const auto personName = optional(user->personName);
            const bool nameTaken =
                personName && std::any_of(data.persons.begin(), data.persons.end(), [&](const Person& p) {
                    // The person being updated may keep its name. For a new entry the id is 0, so
                    // a stored person with another id and the same name blocks it. Without a
                    // personName the check is skipped.
                    return p.personName == personName && p.userId != user->userId;
                });
            if (nameTaken)
                return failWith(frame, response, this, "PersonNameTaken");
            Person* person = user->userId ? data.findPerson(user->userId) : nullptr;
            if (user->userId && !person)
                return failWith(frame, response, this, "UserNotFound");
            if (!person) {
                // The pointer is taken after push_back, which can move the persons and would leave
                // an earlier pointer dangling.
                data.persons.push_back({});
                person = &data.persons.back();
                person->userId = data.newId();
            }
            // The listed fields are replaced as a whole, so an element missing from the request
            // clears the stored value. birthDate and details are not part of this message and
            // stay.
            person->username = optional(user->username);
            person->firstName = optional(user->firstName);
            person->lastName = optional(user->lastName);
            person->personName = personName;
            person->email = optional(user->email);
            person->manualPersonId = user->manualPersonId;
            person->roles = user->role;
            _ns3__UpdateUserResponse_user item;
            item.userId = person->userId;
            // The answer's name is a plain text, so a person without one is reported with an empty
            // name.
            item.personName = personName.value_or("");
            response->user->push_back(item);
        }
        return answer(frame, response, this);
    }

    int getUsers(ns3__GetUsersRequest* request, ns3__GetUsersResponse* response) override {
        CallFrame frame(this, "uploader", "getUsers", true);
        if (frame.status())
            return frame.status();
        const ServiceData& data = frame.data();
        response->user = soap_new_std__vectorTemplateOf_ns3__GetUsersResponse_user(this);
        for (const Person& person : data.persons) {
            auto matches = [](const std::string* wanted, const std::optional<std::string>& have) {
                // A criterion missing from the request matches every person; a given one has to
                // occur somewhere in the stored text, in any case.
                return !wanted || containsIgnoringCase(have, *wanted);
            };
            // Names, user name and e-mail address match on a part, but personId and birthDate must
            // be equal. A person lacking the value compares unequal to a wanted one and is left
            // out.
            if (!matches(request->firstName, person.firstName) ||
                !matches(request->lastName, person.lastName) ||
                !matches(request->username, person.username) ||
                !matches(request->emailAddress, person.email) ||
                (request->personId && person.personName != *request->personId) ||
                (request->birthDate && person.birthDate != *request->birthDate))
                continue;
            // A flag that is present but false filters nothing, the same as a missing one.
            if (request->onlyPro && *request->onlyPro &&
                std::find(person.roles.begin(), person.roles.end(), "PRO") == person.roles.end())
                continue;
            // An assessment counts as open while its status is not "All". A person without
            // assessments has no open one and is left out.
            if (request->onlyWithOpenAssessment && *request->onlyWithOpenAssessment &&
                std::none_of(data.assessments.begin(), data.assessments.end(), [&](const Assessment& a) {
                    return a.userId == person.userId && a.status != "All";
                }))
                continue;
            _ns3__GetUsersResponse_user item;
            item.userId = person.userId;
            // The item holds pointers into context memory. Copying it into the vector copies just
            // the pointers, which stay valid until serveConnection clears the context after the
            // response.
            item.username = text(this, person.username);
            item.firstName = text(this, person.firstName);
            item.lastName = text(this, person.lastName);
            item.personName = text(this, person.personName);
            item.manualPersonId = person.manualPersonId;
            item.email = text(this, person.email);
            response->user->push_back(item);
        }
        return answer(frame, response, this);
    }

    int setPersonalInfo(ns3__SetPersonalInfoRequest* request,
                        ns3__SetPersonalInfoResponse* response) override {
        CallFrame frame(this, "uploader", "setPersonalInfo", true);
        if (frame.status())
            return frame.status();
        // Without a user id the request concerns the caller, whose account id is then looked up
        // among the persons. An account with no person record is answered with UserNotFound.
        Person* person =
            frame.data().findPerson(request->userId ? *request->userId : frame.account()->userId);
        if (!person)
            return failWith(frame, response, this, "UserNotFound");
        if (const ns3__Person* p = request->person) {
            PersonDetails& d = person->details;
            // Details are replaced as a set: an element missing from the message empties the
            // stored one.
            d.birthDate = optional(p->birthDate);
            d.isMale = optional(p->isMale);
            d.height = optional(p->height);
            d.weight = optional(p->weight);
            d.activityClass = optional(p->activityClass);
            d.maxHR = optional(p->maxHR);
            d.minHR = optional(p->minHR);
            d.maxVO2 = optional(p->maxVO2);
            d.notes = optional(p->notes);
            d.medication = optional(p->medication);
            // The birth date is what the person search matches on.
            if (d.birthDate)
                person->birthDate = d.birthDate;
        }
        return answer(frame, response, this);
    }

    // Works in two passes so that a batch is stored whole or not at all. The first decodes
    // everything into a local list and may refuse; the second, which has no failing branch, hands
    // out ids and changes the store. A damaged second measurement therefore leaves no trace of the
    // first and uses up no id.
    int createMeasurements(ns3__CreateMeasurementsRequest* request,
                           ns3__CreateMeasurementsResponse* response) override {
        CallFrame frame(this, "uploader", "createMeasurements", true);
        if (frame.status())
            return frame.status();
        ServiceData& data = frame.data();
        const std::int64_t userId = request->userId ? *request->userId : frame.account()->userId;
        std::vector<Measurement> decoded;
        for (const ns3__Measurement* message : request->measurement) {
            Measurement m;
            m.userId = userId;
            m.assessmentId = optional(request->assessmentId);
            m.startTimeTz = message->startTimeTz;
            m.deviceName = optional(message->deviceName);
            m.deviceMajorVersion = optional(message->deviceMajorVersion);
            m.deviceMinorVersion = optional(message->deviceMinorVersion);
            // The values are 16 bits wide, so an odd byte count means damaged data. Inflated bytes
            // 03 20 03 34 pass with size 4 and unpack to 800 and 820.
            const auto rr = decodeSeries(message->rriData);
            if (!rr || rr->size() % 2)
                return failWith(frame, response, this, "InvalidData");
            m.rr = unpackUnsigned16(*rr);
            if (message->series)
                for (const _ns3__Measurement_series& item : *message->series) {
                    DecodedSeries series;
                    series.type = item.type;
                    series.sampling = optional(item.sampling);
                    series.range = optional(item.range);
                    const auto bytes = decodeSeries(item.series);
                    if (!bytes)
                        return failWith(frame, response, this, "InvalidData");
                    // The inflated bytes are kept beside the samples, so both the exact
                    // transmitted data and its reading can be inspected.
                    series.packed = *bytes;
                    // The type's ending alone selects the width: "16bit" reads two bytes per
                    // sample, and any other type reads one signed byte per sample, so 0xFF becomes
                    // -1.
                    series.values =
                        item.type.ends_with("16bit") ? unpackSigned16(*bytes) : unpackSigned8(*bytes);
                    m.series.push_back(std::move(series));
                }
            decoded.push_back(std::move(m));
        }
        for (Measurement& m : decoded) {
            m.measurementId = data.newId();
            // An assessment id that the store does not know is no error: the measurement is stored
            // with that id but linked to no assessment. The link needs the new measurement id, so
            // it follows newId() and precedes the move.
            if (m.assessmentId)
                if (Assessment* assessment = data.findAssessment(*m.assessmentId))
                    assessment->measurementIds.push_back(m.measurementId);
            data.measurements.push_back(std::move(m));
        }
        return answer(frame, response, this);
    }

    int setSomeDeviceStatistics(ns3__SetSomeDeviceStatisticsRequest* request,
                                ns3__SetSomeDeviceStatisticsResponse* response) override {
        CallFrame frame(this, "uploader", "setSomeDeviceStatistics", true);
        if (frame.status())
            return frame.status();
        // Reports are appended, not merged: a device that reports twice has two entries, in the
        // order they arrived.
        for (const auto& device : request->device)
            frame.data().deviceStatistics.push_back(
                {device.name, device.measurementCount, device.totalDuration});
        return answer(frame, response, this);
    }

    int getMeasurementHeaders(ns3__GetMeasurementHeadersRequest* request,
                              ns3__GetMeasurementHeadersResponse* response) override {
        CallFrame frame(this, "uploader", "getMeasurementHeaders", true);
        if (frame.status())
            return frame.status();
        const ServiceData& data = frame.data();
        for (const Measurement& m : data.measurements) {
            // The assessment filter compares the id that came with the upload. A measurement
            // uploaded without one does not match any wanted id.
            if ((request->userId && m.userId != *request->userId) ||
                (request->assessmentId && m.assessmentId != *request->assessmentId))
                continue;
            auto* header = soap_new_ns3__MeasurementHeader(this);
            header->measurementId = m.measurementId;
            header->startTimeTz = m.startTimeTz;
            // Counts values, not bytes: four inflated bytes give a length of 2.
            header->rriLength = static_cast<LONG64>(m.rr.size());
            for (std::uint16_t rr : m.rr)
                header->dataSum += rr;
            header->edited = value(this, m.edited);
            header->deviceMajorVersion = value(this, m.deviceMajorVersion);
            header->deviceMinorVersion = value(this, m.deviceMinorVersion);
            // The analyses are derived on each call from the assessments' own id lists, so a
            // change by setAssessmentMeasurements shows up at once. A measurement listed by two
            // assessments gets two entries, and one listed by none gets an empty association.
            for (const Assessment& a : data.assessments)
                if (std::find(a.measurementIds.begin(), a.measurementIds.end(), m.measurementId) !=
                    a.measurementIds.end()) {
                    auto* analysis = soap_new_ns3__Analysis(this);
                    // The store has no analyses of its own, so the id is computed from the
                    // assessment's: assessment 12 gives analysis 120 in each answer.
                    analysis->analysisId = a.assessmentId * 10;
                    analysis->type = "HRV";
                    analysis->status = a.status;
                    analysis->assessmentId = value(this, a.assessmentId);
                    header->association.push_back(analysis);
                }
            response->measurement.push_back(header);
        }
        return answer(frame, response, this);
    }

    int getAssessments(ns3__GetAssessmentsRequest* request, ns3__GetAssessmentsResponse* response) override {
        CallFrame frame(this, "uploader", "getAssessments", true);
        if (frame.status())
            return frame.status();
        response->assessment = soap_new_std__vectorTemplateOf_ns3__GetAssessmentsResponse_assessment(this);
        for (const Assessment& a : frame.data().assessments) {
            // The criteria combine with "and", while the statuses are alternatives: an empty
            // status list accepts all of them, otherwise one must be equal. An assessment outside
            // a group never matches a wanted group id.
            if ((request->userId && a.userId != *request->userId) ||
                (request->groupAssessmentId && a.groupAssessmentId != *request->groupAssessmentId) ||
                (!request->status.empty() && std::find(request->status.begin(), request->status.end(),
                                                       a.status) == request->status.end()))
                continue;
            _ns3__GetAssessmentsResponse_assessment item;
            item.assessmentId = a.assessmentId;
            item.status = a.status;
            item.authorId = value(this, a.authorId);
            item.assistantId = value(this, a.assistantId);
            item.groupAssessmentId = value(this, a.groupAssessmentId);
            item.userId = a.userId;
            // The name stays unset both when the person is unknown and when the person has no
            // personName.
            if (const Person* person = frame.data().findPerson(a.userId))
                item.nameOfUser = text(this, person->personName);
            item.measurementsFrom = a.measurementsFrom;
            item.measurementsTo = a.measurementsTo;
            item.deviceName = text(this, a.deviceName);
            response->assessment->push_back(item);
        }
        return answer(frame, response, this);
    }

    int getAssessment(ns3__GetAssessmentRequest* request, ns3__GetAssessmentResponse* response) override {
        CallFrame frame(this, "uploader", "getAssessment", true);
        if (frame.status())
            return frame.status();
        // The pointer leads into the store and is used just while the frame lives; what goes into
        // the message is copied.
        if (const Assessment* a = frame.data().findAssessment(request->assessmentId)) {
            auto* message = soap_new_ns3__Assessment(this);
            message->assessmentId = a->assessmentId;
            message->status = a->status;
            message->authorId = value(this, a->authorId);
            message->assistantId = value(this, a->assistantId);
            message->groupAssessmentId = value(this, a->groupAssessmentId);
            message->measurementsFrom = a->measurementsFrom;
            message->measurementsTo = a->measurementsTo;
            message->creationTime = value(this, a->creationTime);
            message->notes = text(this, a->notes);
            message->measurementStartTimeTz = value(this, a->measurementStartTimeTz);
            message->userId = a->userId;
            message->deviceName = text(this, a->deviceName);
            if (const Person* person = frame.data().findPerson(a->userId))
                message->nameOfUser = text(this, person->personName);
            // Derived from the id list: no linked measurement gives "None", one or more give
            // "All". The explicit std::string is needed because a character pointer would fit both
            // overloads of text() equally well and not compile.
            message->measurementsTask = text(this, std::string(a->measurementIds.empty() ? "None" : "All"));
            response->assessment = message;
            return answer(frame, response, this);
        }
        // The generated writer would put an empty element for the required member: answer without it.
        return frame.answerRaw("<ns3:getAssessmentResponse/>");
    }

    int getGroupAssessments(ns3__GetGroupAssessmentsRequest* request,
                            ns3__GetGroupAssessmentsResponse* response) override {
        CallFrame frame(this, "uploader", "getGroupAssessments", true);
        if (frame.status())
            return frame.status();
        const ServiceData& data = frame.data();
        response->GroupAssessment =
            soap_new_std__vectorTemplateOf_ns3__GetGroupAssessmentsResponse_GroupAssessment(this);
        for (const GroupAssessment& g : data.groupAssessments) {
            // Groups with status "All" are hidden unless includeComplete is present and true. This
            // holds even when the request names such a group by its id.
            if ((request->groupAssessmentId && g.groupAssessmentId != *request->groupAssessmentId) ||
                (!(request->includeComplete && *request->includeComplete) && g.status == "All"))
                continue;
            _ns3__GetGroupAssessmentsResponse_GroupAssessment item;
            item.groupAssessmentId = g.groupAssessmentId;
            item.projectId = value(this, g.projectId);
            item.name = g.name;
            item.projectName = text(this, g.projectName);
            item.status = g.status;
            item.size = g.size;
            // Counts the group's assessments that have a device, not distinct devices: with three
            // members, two of which name the same device, the result is 2.
            item.devicesAssociated = static_cast<int>(
                std::count_if(data.assessments.begin(), data.assessments.end(), [&](const Assessment& a) {
                    return a.groupAssessmentId == g.groupAssessmentId && a.deviceName;
                }));
            item.measurementsFrom = value(this, g.measurementsFrom);
            item.measurementsTo = value(this, g.measurementsTo);
            response->GroupAssessment->push_back(item);
        }
        return answer(frame, response, this);
    }

    int setAssessmentMeasurements(ns3__SetAssessmentMeasurementsRequest* request,
                                  ns3__SetAssessmentMeasurementsResponse* response) override {
        CallFrame frame(this, "uploader", "setAssessmentMeasurements", true);
        if (frame.status())
            return frame.status();
        // Replaces the whole list, so an empty request unlinks everything and getAssessment then
        // reports "None". The ids are stored as given, without looking for the measurements, and
        // an unknown assessment gets a normal answer with nothing changed.
        if (Assessment* a = frame.data().findAssessment(request->assessmentId))
            a->measurementIds.assign(request->measurementId.begin(), request->measurementId.end());
        return answer(frame, response, this);
    }

    int setAssessmentDevice(ns3__SetAssessmentDeviceRequest* request,
                            ns3__SetAssessmentDeviceResponse* response) override {
        CallFrame frame(this, "uploader", "setAssessmentDevice", true);
        if (frame.status())
            return frame.status();
        ServiceData& data = frame.data();
        Assessment* a = data.findAssessment(request->assessmentId);
        if (!a)
            return failWith(frame, response, this, "AssessmentNotFound");
        // The device is recorded twice: on the assessment, where getAssessments and the group
        // count read it, and as a dated reservation, where getReservees does. Both have to be
        // written together to agree.
        a->deviceName = request->deviceName;
        // Growing reservations does not move the assessments, so the pointer found above stays
        // valid.
        data.reservations.push_back({request->deviceName, a->userId, a->assessmentId, nowMs(data)});
        return answer(frame, response, this);
    }

    int getReservees(ns3__GetReserveesRequest* request, ns3__GetReserveesResponse* response) override {
        CallFrame frame(this, "uploader", "getReservees", true);
        if (frame.status())
            return frame.status();
        const ServiceData& data = frame.data();
        for (const Reservation& r : data.reservations) {
            // Only devices named in the request are reported; an empty list of names yields no
            // reservee. A device reserved several times gives one entry per reservation.
            if (std::find(request->deviceName.begin(), request->deviceName.end(), r.deviceName) ==
                request->deviceName.end())
                continue;
            auto* reservee = soap_new_ns3__Reservee(this);
            reservee->deviceName = r.deviceName;
            reservee->assessmentId = value(this, r.assessmentId);
            reservee->date = r.date;
            reservee->userId = r.userId;
            // The cast is needed because findPerson is not a const member; the person is only
            // read. The display name is personName if there is one, else first and last name
            // joined by a space, such as "Ann Lee". For an unknown person the field is not filled.
            if (const Person* person = const_cast<ServiceData&>(data).findPerson(r.userId))
                reservee->user = person->personName.value_or(person->firstName.value_or("") + " " +
                                                             person->lastName.value_or(""));
            response->reservee.push_back(reservee);
        }
        return answer(frame, response, this);
    }

    // Adds markers and notes to one journal and returns their ids in two separate lists. Within
    // each list the ids follow the order of the request, which lets the client match a new id to
    // the entry it sent.
    int updateJournalMarkers(ns3__UpdateJournalMarkersRequest* request,
                             ns3__UpdateJournalMarkersResponse* response) override {
        CallFrame frame(this, "uploader", "updateJournalMarkers", true);
        if (frame.status())
            return frame.status();
        ServiceData& data = frame.data();
        for (const ns3__JournalMarker* m : request->marker) {
            JournalEntry entry;
            entry.userId = request->userId;
            // An id sent by the client is kept and otherwise a new one is drawn. Either way the
            // entry is appended; the journal is not searched for an earlier entry with that id.
            entry.id = m->markerId ? *m->markerId : data.newId();
            entry.time = m->timeTz;
            entry.endTime = m->endTimeTz;
            entry.type = m->type;
            entry.description = optional(m->description);
            entry.quality = optional(m->quality);
            data.journal.push_back(entry);
            response->markerId.push_back(entry.id);
        }
        for (const ns3__JournalNote* n : request->note) {
            JournalEntry entry;
            entry.userId = request->userId;
            entry.isNote = true;
            entry.id = n->noteId ? *n->noteId : data.newId();
            // A note has a single date, which goes into time; endTime stays 0.
            entry.time = n->date;
            entry.alcoholUnits = optional(n->alcoholUnits);
            entry.text = optional(n->text);
            data.journal.push_back(entry);
            response->noteId.push_back(entry.id);
        }
        return answer(frame, response, this);
    }

    // Declared by the service definition, not served here.
    int checkUsernameAvailability(ns3__CheckUsernameAvailabilityRequest*,
                                  ns3__CheckUsernameAvailabilityResponse*) override {
        return notServed(this, "uploader", "ns3:checkUsernameAvailability");
    }
    int getJournalMarkers(ns3__GetJournalMarkersRequest*, ns3__GetJournalMarkersResponse*) override {
        return notServed(this, "uploader", "ns3:getJournalMarkers");
    }
};

} // namespace

// gSOAP keeps a context's parsed attributes for reuse until the context is done, and
// soap_copy_stream gives the copy a new list of the source's without freeing the copy's own.
void freeAttributes(struct soap* soap) {
    while (struct soap_attribute* attribute = soap->attributes) {
        // The list head moves on before the node is freed, so the context does not point at freed
        // memory. At the end the head is null, and a repeated call does nothing.
        soap->attributes = attribute->next;
        SOAP_FREE(soap, attribute->value);
        SOAP_FREE(soap, attribute);
    }
}

// Callers see a plain soap context, since the handler type is private to these sources. The caller
// owns it and must release it with deleteContext, which relies on the real type.
struct soap* newAcceptor() {
    return new UploaderHandler();
}

// The source context is left in place, so the acceptor can be copied again for the next
// connection. The caller owns the copy, which is what serveConnection expects as its context.
struct soap* copyForConnection(struct soap* acceptor) {
    return new UploaderHandler(*acceptor);
}

void deleteContext(struct soap* soap) {
    // gSOAP asks for this order: managed C++ objects first, then the remaining context memory, and
    // the context itself last. The cast back to the created type makes delete run the right
    // destructor.
    soap_destroy(soap);
    soap_end(soap);
    delete static_cast<UploaderHandler*>(soap);
}

// Both services share the port: a request that the uploader service does not know goes to the
// account service on the same stream.
void AnalysisService::Core::serveConnection(struct soap* context, int) {
    // The context must come from newAcceptor or copyForConnection, and its user pointer must
    // already lead to this connection's record; neither is checked.
    auto* uploader = static_cast<UploaderHandler*>(context);
    auto* connection = static_cast<Connection*>(uploader->user);
    // The stop flag is read between requests, so a request already begun is carried through.
    while (!stopping) {
        // The raw bytes are gathered per request. Without this, a later request on a kept-alive
        // connection would be recorded together with the earlier ones.
        connection->received.clear();
        // A nonzero result covers a closed connection, an idle timeout and an unreadable request
        // alike; all of them end the loop.
        if (soap_begin_serve(uploader))
            break;
        int status = uploader->dispatch();
        // On this status the body element has been looked at but not consumed, so a second service
        // can still dispatch it. If the account service does not know it either, its own status
        // leads to a fault below.
        if (status == SOAP_NO_METHOD) {
            AccountHandler account(*static_cast<struct soap*>(uploader));
            // Passes on the socket together with input already buffered; the request's body may be
            // in that buffer and cannot be read from the socket again.
            soap_copy_stream(&account, uploader);
            // The envelope's start and header were parsed before the dispatch, so their results
            // have to be handed over. The header stays in the uploader context's memory, which is
            // why that context is cleared only after the account service has finished.
            account.version = uploader->version;
            account.header = uploader->header;
            account.encodingStyle = uploader->encodingStyle;
            status = account.dispatch();
            // Codes from SOAP_STOP upward say that the answer has been dealt with already, so a
            // fault on top of it would put a second response on the connection.
            if (status && status < SOAP_STOP)
                soap_send_fault(&account);
            // The account context read and wrote on the stream: hand its state back.
            freeAttributes(uploader);
            // Besides the socket this returns the input position and the keep-alive decision,
            // which the next round and the test at the end of the loop depend on.
            soap_copy_stream(uploader, &account);
            // The account context gives up its share of the stream, so that its destruction leaves
            // the connection open for the uploader context.
            soap_free_stream(&account);
            soap_destroy(&account);
            soap_end(&account);
        } else if (status && status < SOAP_STOP) {
            soap_send_fault(uploader);
        }
        // Frees what this request allocated. A kept-alive connection reuses the context, so
        // without this its memory would grow with each request.
        soap_destroy(uploader);
        soap_end(uploader);
        // Ends the loop when the exchange did not keep the connection alive, or when a scripted
        // drop has marked it as dropped.
        if (!uploader->keep_alive || connection->dropped)
            break;
    }
}

} // namespace analysis
