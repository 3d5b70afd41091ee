#pragma once

#include "platform/core/DateTime.h"
#include "webservice/ServerRecords.h"
#include "webservice/ServiceFailure.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AccountServiceBindingProxy;
class ExternalUploader63ServiceBindingProxy;
struct IbiDataElement;
struct JournalMarker;
struct JournalNote;
struct PersonalInfo;

// The program's one synchronous entry to the analysis service: the connection settings, the two
// service proxies (created on first use) and one lock around every whole service call.
//
// Every operation works on a snapshot of the settings taken when it starts, so the setters (called
// on the user-interface thread) never race a running call and never wait for one. The user-name
// token travels over https, or over plain http to a loopback address only; TLS verifies the
// server's certificate and host name. The SOAP layer is given each address rebuilt from its parsed
// parts (ServiceEndpoint), so it connects to the host these rules judged. What a response allocated is
// released after every call.
class WSApi {
public:
    static inline const std::string accountServiceSuffix = "AccountService";
    static inline const std::string uploaderServiceSuffix = "External/Uploader63";
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(15);
    // Stall time-out of an upload's send and receive: the server may take long to store a big one.
    static constexpr std::chrono::milliseconds defaultUploadTimeout = std::chrono::minutes(10);

    WSApi();
    ~WSApi();
    WSApi(const WSApi&) = delete;
    WSApi& operator=(const WSApi&) = delete;

    // Another handle on this facade: the same settings, proxies and lock. A worker calls through
    // one, so what its call uses stays alive until the call ends, even when the handle it was
    // made from is gone.
    std::unique_ptr<WSApi> share() const;

    // The program-wide instance.
    static WSApi& global();

    // Starts the TLS library; no proxy, 15-second time-outs, no service proxy yet.
    void initialize();
    // Deletes the service proxies. Waits a bounded time for a running call; if it does not end,
    // the proxies are left to it and go with the last handle on the facade.
    void finalize();

    void setServerAddress(const QString& address);
    QString getServerAddress() const;
    // A port outside 0..65535 is stored as -1, which means no proxy; empty texts mean none.
    void setProxy(const QString& host, int port, const QString& user, const QString& password);
    void setCredentials(const QString& userName, const QString& password);
    QString getUserName() const;
    QString getPassword() const;

    std::string accountServiceAddress() const;
    std::string uploaderServiceAddress() const;
    int proxyPort() const;

    // Account service.
    bool isAccountValid(QString* status);
    bool checkVersion(const QString* clientProduct, const QString* clientVersion, QString* status,
                      QString* updateUrl);
    bool resendPassword(const QString* username, QString* result);
    bool getTimeZoneNames(int timeZoneOffset, std::vector<QString>* names);

    // Uploader service: the account and users.
    bool getUserInfo(UserAccount* account, TDateTime* serverTime, int* timeZoneOffset);
    bool setUserInfo(const UserAccount* account, const QString* newUserName, const QString* newPassword,
                     bool* ok);
    // ok is written in every case.
    bool updateUser(const User* user, std::int64_t* newUserId, bool* ok);
    bool getUsers(const QString* firstName, const QString* lastName, const QString* username,
                  const QString* emailAddress, const QString* personId, bool onlyPro,
                  const bool* onlyWithOpenAssessment, const TDateTime* birthDate, std::vector<User*>* users);
    bool setPersonalInfo(std::int64_t userId, const PersonalInfo* info);

    // Uploader service: measurements and device statistics.
    bool createMeasurements(const std::int64_t* userId, const std::int64_t* assessmentId,
                            const QString* deviceName, int majorVersion, int minorVersion, bool* ok,
                            const std::vector<IbiDataElement>* logs);
    bool setSomeDeviceStatistics(const QString* deviceName, const int* measurementCount,
                                 const std::int64_t* totalDuration);
    bool getMeasurementHeaders(std::int64_t userId, const std::int64_t* assessmentId, bool includeEdited,
                               std::vector<RriHeader*>* headers);

    // Uploader service: assessments, reservations and the journal.
    bool getAssessments(const std::int64_t* userId, const std::int64_t* groupAssessmentId,
                        const std::vector<QString>* statuses, std::vector<Assessment*>* assessments);
    bool getAssessment(const std::int64_t* assessmentId, Assessment* assessment);
    bool getGroupAssessments(const bool* includeComplete, const std::int64_t* groupAssessmentId,
                             std::vector<GroupAssessment*>* groups);
    bool setAssessmentMeasurements(const std::int64_t* assessmentId,
                                   const std::vector<std::int64_t>* measurementIds);
    bool setAssessmentDevice(const std::int64_t* assessmentId, const QString* deviceName);
    bool getReservees(const std::vector<QString>* deviceNames, std::vector<ReserveeDevice*>* reservees);
    bool updateJournalMarkers(const std::int64_t* userId, const std::vector<JournalMarker*>* markers,
                              const std::vector<JournalNote*>* notes);

    // Why the calling thread's last operation failed; empty after a success.
    static QString lastError();
    // The same as a cause the windows can explain; kind Unknown after a success.
    static ServiceFailure lastFailureCause();
    // Whether any byte of the calling thread's last request went out on the network. When it did
    // not, the server cannot have acted on it and a retry creates nothing twice.
    static bool lastRequestLeft();

    // Breaks the exchange of a running call (shuts its connection down); it then fails at once.
    void abortRunningCall();

    // Test seams: the certificate authority to trust instead of the system store, shorter
    // time-outs, and a hook run inside the lock before each exchange (it may throw).
    void setCaFileForTests(const QString& path);
    // A connection is made within the call's time-out unless `connect` is given.
    void setTimeoutsForTests(std::chrono::milliseconds call, std::chrono::milliseconds upload,
                             std::chrono::milliseconds connect = std::chrono::milliseconds::zero());
    void setCallHookForTests(std::function<void(const char* operation)> hook);
    // Sees the host and port of every connection a call is about to open (the proxy's when one
    // is set); false refuses the connection. While a hook is set, every connection to a host
    // that is not loopback is refused as well.
    void setConnectHookForTests(std::function<bool(const std::string& host, int port)> hook);
    // Runs on the calling thread once a call's exchange has ended (its answer read, or failed),
    // before the answer is taken and before the call lets go of its proxy.
    void setExchangeEndHookForTests(std::function<void(const char* operation)> hook);
    // Time-outs in force on the uploader proxy, in gSOAP's form (seconds, or negative microseconds).
    struct ContextTimeouts {
        int recv = 0, send = 0, connect = 0, accept = 0;
    };
    ContextTimeouts uploaderTimeoutsForTests();
    // Whether either proxy's context still holds data of an earlier call.
    bool contextsHoldDataForTests();

    // Defined only inside the facade's own sources.
    struct Settings;
    struct ProxySlot;
    struct Core;

private:
    class CallScope;
    explicit WSApi(std::shared_ptr<Core> core);
    enum class Timeouts { Call, Upload };

    Settings snapshot() const;
    template <class Proxy> Proxy& fetchProxy(const Settings& settings);
    template <class Proxy, class Request, class Response, class OnSuccess>
    bool exchange(const char* operation, int (Proxy::*send)(const char*, const char*, Request*),
                  Request& request, Response& response, const char* responseTag, Timeouts timeouts,
                  OnSuccess&& onSuccess);

    std::shared_ptr<Core> core_;
};
