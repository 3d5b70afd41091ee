/*
    Service definition of the analysis service: the account service (prefix ns2), the uploader
    service (prefix ns3) and their common fault type (prefix ns1).

    soapcpp2 generates from this file the message classes, their serializers, the two client
    proxies and the two server skeletons (see CMakeLists.txt beside it).

    Member notation: a value member is required; a pointer with 0 is optional (left out when
    NULL); a class pointer with 1 is required (written as an empty element when NULL); a vector
    with 0 holds 0..n items, with 1 at least one (checked only when reading strictly). Every
    named class ends with its context pointer; the classes declared inside a vector are the
    anonymous item types of list elements and have none.
*/

#import "stlvector.h"
#import "wsse.h" // the build's copy of the stock import, without the SAML assertions

//gsoap ns1 schema namespace: http://zeredira.havelmoor.example/Tollmere/ws
//gsoap ns1 schema elementForm: qualified
//gsoap ns1 schema attributeForm: unqualified

//gsoap ns2 service name: AccountServiceBinding
//gsoap ns2 service type: AccountService
//gsoap ns2 service port: http://zeredira.havelmoor.example/Tollmere/AccountService
//gsoap ns2 service namespace: http://zeredira.havelmoor.example/Tollmere/Account/ws
//gsoap ns2 service transport: http://schemas.xmlsoap.org/soap/http
//gsoap ns2 service style: document
//gsoap ns2 service encoding: literal
//gsoap ns2 schema namespace: http://zeredira.havelmoor.example/Tollmere/Account/ws
//gsoap ns2 schema elementForm: qualified
//gsoap ns2 schema attributeForm: unqualified

//gsoap ns3 service name: ExternalUploader63ServiceBinding
//gsoap ns3 service type: ExternalUploader63Service
//gsoap ns3 service port: http://zeredira.havelmoor.example/Tollmere/External/Uploader63
//gsoap ns3 service namespace: http://zeredira.havelmoor.example/Tollmere/External/Uploader63/ws
//gsoap ns3 service transport: http://schemas.xmlsoap.org/soap/http
//gsoap ns3 service style: document
//gsoap ns3 service encoding: literal
//gsoap ns3 schema namespace: http://zeredira.havelmoor.example/Tollmere/External/Uploader63/ws
//gsoap ns3 schema elementForm: qualified
//gsoap ns3 schema attributeForm: unqualified

/* Binary content (the customisation logo). */
class xsd__base64Binary {
public:
    unsigned char* __ptr;
    int __size;
    char* id;
    char* type;
    char* options;
    struct soap* soap;
};

/* ns1: the failure report that several responses carry. */

class ns1__Fault {
public:
    std::string className 1;
    std::string* message 0;
    std::string* type 0;
    std::string* variable 0;
    std::string* value 0;
    struct soap* soap;
};

/* ns2: the account service's types. */

class ns2__CheckVersionRequest {
public:
    std::string clientProduct 1;
    std::string clientVersion 1;
    struct soap* soap;
};

class ns2__CheckVersionResponse {
public:
    std::string status 1;
    std::string* updateUrl 0;
    struct soap* soap;
};

class ns2__Property;

class ns2__SetPreferencesRequest {
public:
    std::vector<ns2__Property*> property 0;
    struct soap* soap;
};

class ns2__Property {
public:
    std::string name 1;
    std::string value 1;
    struct soap* soap;
};

class ns2__SetPreferencesResponse {
public:
    struct soap* soap;
};

class ns2__ResendPasswordRequest {
public:
    std::string username 1;
    struct soap* soap;
};

class ns2__ResendPasswordResponse {
public:
    ns1__Fault* fault 0;
    struct soap* soap;
};

class ns2__SendMailRequest {
public:
    std::string subject 1;
    std::string message 1;
    std::vector<std::string> recipient 1;
    struct soap* soap;
};

class ns2__SendMailResponse {
public:
    struct soap* soap;
};

class ns2__GetCustomisationRequest {
public:
    struct soap* soap;
};

class ns2__GetCustomisationResponse {
public:
    int* primaryFirstColor 0;
    int* primarySecondColor 0;
    int* secondaryFirstColor 0;
    int* secondarySecondColor 0;
    int* barAndMenuTextColor 0;
    int* menuColor 0;
    int* calendarPrimaryColor 0;
    int* trainingAndActivityProgramColor 0;
    int* homepageBoxColor 0;
    int* themeColor 0;
    xsd__base64Binary* logo 0;
    struct soap* soap;
};

class ns2__GetPersonnelGroupsRequest {
public:
    struct soap* soap;
};

class ns2__PersonnelGroup;

class ns2__GetPersonnelGroupsResponse {
public:
    std::vector<ns2__PersonnelGroup*> personnelGroup 0;
    struct soap* soap;
};

class ns2__PersonnelGroup {
public:
    LONG64 personnelGroupId 1;
    std::string name 1;
    struct soap* soap;
};

class ns2__GetCustomerInfoRequest {
public:
    struct soap* soap;
};

class ns2__GetCustomerInfoResponse {
public:
    std::string* customerName 0;
    std::vector<std::string> allowedDomain 0;
    bool useLogoInKeyClients 1;
    bool useLogoInEmails 1;
    bool allowReportTemplates 1;
    bool sendAutomaticLinks 1;
    bool allowSendingLinks 1;
    bool allowDataExport 1;
    bool usePrequestionnaire 1;
    bool useFeedbackSurvey 1;
    int reportCredit 1;
    bool enforceQuenbyWebshop 1;
    LONG64* validUntil 0;
    bool allowSelfOrder 1;
    bool disableReports 1;
    struct soap* soap;
};

class ns2__CheckUsernameAvailabilityRequest {
public:
    std::string username 1;
    struct soap* soap;
};

class ns2__CheckUsernameAvailabilityResponse {
public:
    bool isAvailable 1;
    struct soap* soap;
};

class ns2__UserAccount;

class ns2__SetUserInfoRequest {
public:
    std::string* username 0;
    std::string* newPassword 0;
    ns2__UserAccount* userAccount 1;
    struct soap* soap;
};

class ns2__UserAccount {
public:
    std::string* firstName 0;
    std::string* lastName 0;
    std::string* email 0;
    std::string* phoneCountryCode 0;
    std::string* phone 0;
    bool* allowAdvertising 0;
    LONG64 userId 1;
    std::string language 1;
    std::string timeZoneName 1;
    LONG64* personnelGroupId 0;
    LONG64* lastLoginTime 0;
    LONG64* expirationDate 0;
    bool* denyFlexClient 0;
    std::string* personName 0;
    bool manualPersonId 1;
    std::vector<std::string> role 0;
    struct soap* soap;
};

class ns2__SetUserInfoResponse {
public:
    ns1__Fault* fault 0;
    struct soap* soap;
};

class ns2__IsAccountValidRequest {
public:
    struct soap* soap;
};

class ns2__IsAccountValidResponse {
public:
    std::string status 1;
    struct soap* soap;
};

class ns2__GetServerTimeRequest {
public:
    struct soap* soap;
};

class ns2__GetServerTimeResponse {
public:
    LONG64 currentTime 1;
    struct soap* soap;
};

class ns2__GetPreferencesRequest {
public:
    struct soap* soap;
};

class ns2__GetPreferencesResponse {
public:
    std::vector<ns2__Property*> property 0;
    struct soap* soap;
};

class ns2__GetVersionNumberRequest {
public:
    struct soap* soap;
};

class ns2__GetVersionNumberResponse {
public:
    std::string versionNumber 1;
    struct soap* soap;
};

class ns2__GetTimeZoneNamesRequest {
public:
    int* timeZoneOffset 0;
    struct soap* soap;
};

class ns2__GetTimeZoneNamesResponse {
public:
    std::vector<std::string> timeZoneName 0;
    struct soap* soap;
};

class ns2__GetUserInfoRequest {
public:
    struct soap* soap;
};

class ns2__GetUserInfoResponse {
public:
    ns2__UserAccount* userAccount 1;
    LONG64 currentTime 1;
    int timeZoneOffset 1;
    struct soap* soap;
};

/* ns3: the uploader service's types. */

class ns3__GetUsersRequest {
public:
    std::string* emailAddress 0;
    std::string* firstName 0;
    std::string* lastName 0;
    std::string* username 0;
    std::string* personId 0;
    bool* onlyPro 0;
    bool* noCustomerAdmin 0;
    bool* onlyWithOpenAssessment 0;
    LONG64* birthDate 0;
    struct soap* soap;
};

class ns3__GetUsersResponse {
public:
    std::vector<class _ns3__GetUsersResponse_user {
    public:
        LONG64 userId 1;
        std::string* username 0;
        std::string* firstName 0;
        std::string* lastName 0;
        std::string* personName 0;
        bool manualPersonId 1;
        std::string* email 0;
    }>* user 0;
    struct soap* soap;
};

class ns3__GetAssessmentRequest {
public:
    LONG64 assessmentId 1;
    struct soap* soap;
};

class ns3__Assessment;

class ns3__GetAssessmentResponse {
public:
    ns3__Assessment* assessment 1;
    struct soap* soap;
};

class ns3__Assessment {
public:
    LONG64 assessmentId 1;
    std::string status 1;
    LONG64* authorId 0;
    LONG64* assistantId 0;
    LONG64* groupAssessmentId 0;
    LONG64 measurementsFrom 1;
    LONG64 measurementsTo 1;
    LONG64* creationTime 0;
    std::string* notes 0;
    LONG64* measurementStartTimeTz 0;
    LONG64 userId 1;
    std::string* nameOfUser 0;
    std::string* deviceName 0;
    std::string* profileTask 0;
    std::string* journalTask 0;
    std::string* measurementsTask 0;
    std::string* createReportsTask 0;
    std::string* prequestionnaireTask 0;
    struct soap* soap;
};

class ns3__SetAssessmentDeviceRequest {
public:
    LONG64 assessmentId 1;
    std::string deviceName 1;
    struct soap* soap;
};

class ns3__SetAssessmentDeviceResponse {
public:
    ns1__Fault* fault 0;
    struct soap* soap;
};

class ns3__GetJournalMarkersRequest {
public:
    LONG64 userId 1;
    struct soap* soap;
};

class ns3__JournalMarker;

class ns3__GetJournalMarkersResponse {
public:
    std::vector<ns3__JournalMarker*> marker 0;
    struct soap* soap;
};

class ns3__JournalMarker {
public:
    LONG64* markerId 0;
    LONG64 timeTz 1;
    std::string type 1;
    std::string* description 0;
    LONG64 endTimeTz 1;
    std::string* quality 0;
    struct soap* soap;
};

class ns3__JournalNote;

class ns3__UpdateJournalMarkersRequest {
public:
    LONG64 userId 1;
    std::vector<ns3__JournalMarker*> marker 0;
    std::vector<ns3__JournalNote*> note 0;
    struct soap* soap;
};

class ns3__JournalNote {
public:
    LONG64* noteId 0;
    LONG64 date 1;
    int* alcoholUnits 0;
    std::string* text 0;
    struct soap* soap;
};

class ns3__UpdateJournalMarkersResponse {
public:
    std::vector<LONG64> markerId 0;
    std::vector<LONG64> noteId 0;
    struct soap* soap;
};

class ns3__GetGroupAssessmentsRequest {
public:
    LONG64* groupAssessmentId 0;
    bool* includeComplete 0;
    struct soap* soap;
};

class ns3__GetGroupAssessmentsResponse {
public:
    std::vector<class _ns3__GetGroupAssessmentsResponse_GroupAssessment {
    public:
        LONG64 groupAssessmentId 1;
        LONG64* projectId 0;
        std::string name 1;
        std::string* projectName 0;
        std::string status 1;
        int size 1;
        int devicesAssociated 1;
        LONG64* measurementsFrom 0;
        LONG64* measurementsTo 0;
    }>* GroupAssessment 0;
    struct soap* soap;
};

class ns3__GetAssessmentsRequest {
public:
    LONG64* userId 0;
    std::vector<std::string> status 0;
    LONG64* groupAssessmentId 0;
    struct soap* soap;
};

class ns3__GetAssessmentsResponse {
public:
    std::vector<class _ns3__GetAssessmentsResponse_assessment {
    public:
        LONG64 assessmentId 1;
        std::string status 1;
        LONG64* authorId 0;
        LONG64* assistantId 0;
        LONG64* groupAssessmentId 0;
        LONG64 userId 1;
        std::string* nameOfUser 0;
        LONG64 measurementsFrom 1;
        LONG64 measurementsTo 1;
        std::string* deviceName 0;
    }>* assessment 0;
    struct soap* soap;
};

class ns3__GetReserveesRequest {
public:
    std::vector<std::string> deviceName 1;
    struct soap* soap;
};

class ns3__Reservee;

class ns3__GetReserveesResponse {
public:
    std::vector<ns3__Reservee*> reservee 0;
    struct soap* soap;
};

class ns3__Reservee {
public:
    std::string deviceName 1;
    LONG64* assessmentId 0;
    LONG64 date 1;
    LONG64 userId 1;
    std::string user 1;
    struct soap* soap;
};

class ns3__CheckUsernameAvailabilityRequest {
public:
    std::string username 1;
    struct soap* soap;
};

class ns3__CheckUsernameAvailabilityResponse {
public:
    bool isAvailable 1;
    struct soap* soap;
};

class ns3__Person;

class ns3__SetPersonalInfoRequest {
public:
    ns3__Person* person 1;
    LONG64* userId 0;
    struct soap* soap;
};

class ns3__Person {
public:
    LONG64* birthDate 0;
    bool* isMale 0;
    double* height 0;
    double* weight 0;
    int* activityClass 0;
    double* maxHR 0;
    double* minHR 0;
    double* maxVO2 0;
    std::string* notes 0;
    std::string* medication 0;
    struct soap* soap;
};

class ns3__SetPersonalInfoResponse {
public:
    ns1__Fault* fault 0;
    struct soap* soap;
};

class ns3__User;

class ns3__UpdateUserRequest {
public:
    std::vector<ns3__User*> users 1;
    struct soap* soap;
};

class ns3__User {
public:
    LONG64 userId 1;
    std::string* username 0;
    std::string* personName 0;
    bool manualPersonId 1;
    std::string* email 0;
    std::string* firstName 0;
    std::string* lastName 0;
    std::string* address1 0;
    std::string* address2 0;
    std::string* address3 0;
    std::string* town 0;
    std::string* postCode 0;
    std::string* country 0;
    std::string* employer 0;
    std::string* phoneCountryCode 0;
    std::string* phone 0;
    std::string* landlinePhoneCountryCode 0;
    std::string* landlinePhone 0;
    LONG64* personnelGroupId 0;
    LONG64* expirationDate 0;
    std::vector<std::string> role 1;
    struct soap* soap;
};

class ns3__UpdateUserResponse {
public:
    std::vector<class _ns3__UpdateUserResponse_user {
    public:
        LONG64 userId 1;
        std::string personName 1;
    }>* user 0;
    ns1__Fault* fault 0;
    struct soap* soap;
};

class ns3__UserAccount;

class ns3__SetUserInfoRequest {
public:
    std::string* username 0;
    std::string* newPassword 0;
    ns3__UserAccount* userAccount 1;
    struct soap* soap;
};

class ns3__UserAccount {
public:
    std::string* firstName 0;
    std::string* lastName 0;
    std::string* email 0;
    std::string* phoneCountryCode 0;
    std::string* phone 0;
    bool* allowAdvertising 0;
    LONG64 userId 1;
    std::string language 1;
    std::string timeZoneName 1;
    LONG64* personnelGroupId 0;
    LONG64* lastLoginTime 0;
    LONG64* expirationDate 0;
    std::string* personName 0;
    bool manualPersonId 1;
    std::vector<std::string> role 1;
    struct soap* soap;
};

class ns3__SetUserInfoResponse {
public:
    ns1__Fault* fault 0;
    struct soap* soap;
};

class ns3__GetMeasurementHeadersRequest {
public:
    LONG64* userId 0;
    LONG64* startDate 0;
    LONG64* endDate 0;
    LONG64* assessmentId 0;
    bool* editedOnly 0;
    struct soap* soap;
};

class ns3__MeasurementHeader;

class ns3__GetMeasurementHeadersResponse {
public:
    std::vector<ns3__MeasurementHeader*> measurement 0;
    struct soap* soap;
};

class ns3__Analysis;

class ns3__MeasurementHeader {
public:
    LONG64 measurementId 1;
    LONG64 startTimeTz 1;
    LONG64 dataSum 1;
    LONG64 rriLength 1;
    bool* edited 0;
    int* deviceMajorVersion 0;
    int* deviceMinorVersion 0;
    std::vector<ns3__Analysis*> association 0;
    struct soap* soap;
};

class ns3__Analysis {
public:
    LONG64 analysisId 1;
    std::string type 1;
    std::string status 1;
    LONG64* assessmentId 0;
    std::string* author 0;
    struct soap* soap;
};

class ns3__SetAssessmentMeasurementsRequest {
public:
    LONG64 assessmentId 1;
    std::vector<LONG64> measurementId 0;
    struct soap* soap;
};

class ns3__SetAssessmentMeasurementsResponse {
public:
    struct soap* soap;
};

class ns3__Measurement;

class ns3__CreateMeasurementsRequest {
public:
    LONG64* userId 0;
    LONG64* assessmentId 0;
    std::vector<ns3__Measurement*> measurement 1;
    struct soap* soap;
};

class ns3__Measurement {
public:
    LONG64 startTimeTz 1;
    std::string* deviceName 0;
    int* deviceMajorVersion 0;
    int* deviceMinorVersion 0;
    std::string rriData 1;
    std::vector<class _ns3__Measurement_series {
    public:
        std::string type 1;
        double* sampling 0;
        std::string series 1;
        int* range 0;
    }>* series 0;
    struct soap* soap;
};

class ns3__CreateMeasurementsResponse {
public:
    ns1__Fault* fault 0;
    struct soap* soap;
};

class ns3__SetSomeDeviceStatisticsRequest {
public:
    std::vector<class _ns3__SetSomeDeviceStatisticsRequest_device {
    public:
        std::string name 1;
        int measurementCount 1;
        LONG64 totalDuration 1;
    }> device 1;
    struct soap* soap;
};

class ns3__SetSomeDeviceStatisticsResponse {
public:
    struct soap* soap;
};

class ns3__GetUserInfoRequest {
public:
    struct soap* soap;
};

class ns3__GetUserInfoResponse {
public:
    ns3__UserAccount* userAccount 1;
    LONG64 currentTime 1;
    int timeZoneOffset 1;
    struct soap* soap;
};

/*
    The operations: document/literal, SOAP action "". The request element is the first
    parameter's name and the response element the second's; the response is a pointer so that a
    call can send without reading an answer.
*/

//gsoap ns2 service method-action: checkUsernameAvailability ""
int __ns2__checkUsernameAvailability(ns2__CheckUsernameAvailabilityRequest* ns2__checkUsernameAvailability,
                                     ns2__CheckUsernameAvailabilityResponse* ns2__checkUsernameAvailabilityResponse);
//gsoap ns2 service method-action: checkVersion ""
int __ns2__checkVersion(ns2__CheckVersionRequest* ns2__checkVersion,
                        ns2__CheckVersionResponse* ns2__checkVersionResponse);
//gsoap ns2 service method-action: getCustomerInfo ""
int __ns2__getCustomerInfo(ns2__GetCustomerInfoRequest* ns2__getCustomerInfo,
                           ns2__GetCustomerInfoResponse* ns2__getCustomerInfoResponse);
//gsoap ns2 service method-action: getCustomisation ""
int __ns2__getCustomisation(ns2__GetCustomisationRequest* ns2__getCustomisation,
                            ns2__GetCustomisationResponse* ns2__getCustomisationResponse);
//gsoap ns2 service method-action: getPersonnelGroups ""
int __ns2__getPersonnelGroups(ns2__GetPersonnelGroupsRequest* ns2__getPersonnelGroups,
                              ns2__GetPersonnelGroupsResponse* ns2__getPersonnelGroupsResponse);
//gsoap ns2 service method-action: getPreferences ""
int __ns2__getPreferences(ns2__GetPreferencesRequest* ns2__getPreferences,
                          ns2__GetPreferencesResponse* ns2__getPreferencesResponse);
//gsoap ns2 service method-action: getServerTime ""
int __ns2__getServerTime(ns2__GetServerTimeRequest* ns2__getServerTime,
                         ns2__GetServerTimeResponse* ns2__getServerTimeResponse);
//gsoap ns2 service method-action: getTimeZoneNames ""
int __ns2__getTimeZoneNames(ns2__GetTimeZoneNamesRequest* ns2__getTimeZoneNames,
                            ns2__GetTimeZoneNamesResponse* ns2__getTimeZoneNamesResponse);
//gsoap ns2 service method-action: getUserInfo ""
int __ns2__getUserInfo(ns2__GetUserInfoRequest* ns2__getUserInfo,
                       ns2__GetUserInfoResponse* ns2__getUserInfoResponse);
//gsoap ns2 service method-action: getVersionNumber ""
int __ns2__getVersionNumber(ns2__GetVersionNumberRequest* ns2__getVersionNumber,
                            ns2__GetVersionNumberResponse* ns2__getVersionNumberResponse);
//gsoap ns2 service method-action: isAccountValid ""
int __ns2__isAccountValid(ns2__IsAccountValidRequest* ns2__isAccountValid,
                          ns2__IsAccountValidResponse* ns2__isAccountValidResponse);
//gsoap ns2 service method-action: resendPassword ""
int __ns2__resendPassword(ns2__ResendPasswordRequest* ns2__resendPassword,
                          ns2__ResendPasswordResponse* ns2__resendPasswordResponse);
//gsoap ns2 service method-action: sendMail ""
int __ns2__sendMail(ns2__SendMailRequest* ns2__sendMail, ns2__SendMailResponse* ns2__sendMailResponse);
//gsoap ns2 service method-action: setPreferences ""
int __ns2__setPreferences(ns2__SetPreferencesRequest* ns2__setPreferences,
                          ns2__SetPreferencesResponse* ns2__setPreferencesResponse);
//gsoap ns2 service method-action: setUserInfo ""
int __ns2__setUserInfo(ns2__SetUserInfoRequest* ns2__setUserInfo,
                       ns2__SetUserInfoResponse* ns2__setUserInfoResponse);

//gsoap ns3 service method-action: checkUsernameAvailability ""
int __ns3__checkUsernameAvailability(ns3__CheckUsernameAvailabilityRequest* ns3__checkUsernameAvailability,
                                     ns3__CheckUsernameAvailabilityResponse* ns3__checkUsernameAvailabilityResponse);
//gsoap ns3 service method-action: createMeasurements ""
int __ns3__createMeasurements(ns3__CreateMeasurementsRequest* ns3__createMeasurements,
                              ns3__CreateMeasurementsResponse* ns3__createMeasurementsResponse);
//gsoap ns3 service method-action: getAssessment ""
int __ns3__getAssessment(ns3__GetAssessmentRequest* ns3__getAssessment,
                         ns3__GetAssessmentResponse* ns3__getAssessmentResponse);
//gsoap ns3 service method-action: getAssessments ""
int __ns3__getAssessments(ns3__GetAssessmentsRequest* ns3__getAssessments,
                          ns3__GetAssessmentsResponse* ns3__getAssessmentsResponse);
//gsoap ns3 service method-action: getGroupAssessments ""
int __ns3__getGroupAssessments(ns3__GetGroupAssessmentsRequest* ns3__getGroupAssessments,
                               ns3__GetGroupAssessmentsResponse* ns3__getGroupAssessmentsResponse);
//gsoap ns3 service method-action: getJournalMarkers ""
int __ns3__getJournalMarkers(ns3__GetJournalMarkersRequest* ns3__getJournalMarkers,
                             ns3__GetJournalMarkersResponse* ns3__getJournalMarkersResponse);
//gsoap ns3 service method-action: getMeasurementHeaders ""
int __ns3__getMeasurementHeaders(ns3__GetMeasurementHeadersRequest* ns3__getMeasurementHeaders,
                                 ns3__GetMeasurementHeadersResponse* ns3__getMeasurementHeadersResponse);
//gsoap ns3 service method-action: getReservees ""
int __ns3__getReservees(ns3__GetReserveesRequest* ns3__getReservees,
                        ns3__GetReserveesResponse* ns3__getReserveesResponse);
//gsoap ns3 service method-action: getUserInfo ""
int __ns3__getUserInfo(ns3__GetUserInfoRequest* ns3__getUserInfo,
                       ns3__GetUserInfoResponse* ns3__getUserInfoResponse);
//gsoap ns3 service method-action: getUsers ""
int __ns3__getUsers(ns3__GetUsersRequest* ns3__getUsers, ns3__GetUsersResponse* ns3__getUsersResponse);
//gsoap ns3 service method-action: setAssessmentDevice ""
int __ns3__setAssessmentDevice(ns3__SetAssessmentDeviceRequest* ns3__setAssessmentDevice,
                               ns3__SetAssessmentDeviceResponse* ns3__setAssessmentDeviceResponse);
//gsoap ns3 service method-action: setAssessmentMeasurements ""
int __ns3__setAssessmentMeasurements(ns3__SetAssessmentMeasurementsRequest* ns3__setAssessmentMeasurements,
                                     ns3__SetAssessmentMeasurementsResponse* ns3__setAssessmentMeasurementsResponse);
//gsoap ns3 service method-action: setPersonalInfo ""
int __ns3__setPersonalInfo(ns3__SetPersonalInfoRequest* ns3__setPersonalInfo,
                           ns3__SetPersonalInfoResponse* ns3__setPersonalInfoResponse);
//gsoap ns3 service method-action: setSomeDeviceStatistics ""
int __ns3__setSomeDeviceStatistics(ns3__SetSomeDeviceStatisticsRequest* ns3__setSomeDeviceStatistics,
                                   ns3__SetSomeDeviceStatisticsResponse* ns3__setSomeDeviceStatisticsResponse);
//gsoap ns3 service method-action: setUserInfo ""
int __ns3__setUserInfo(ns3__SetUserInfoRequest* ns3__setUserInfo,
                       ns3__SetUserInfoResponse* ns3__setUserInfoResponse);
//gsoap ns3 service method-action: updateJournalMarkers ""
int __ns3__updateJournalMarkers(ns3__UpdateJournalMarkersRequest* ns3__updateJournalMarkers,
                                ns3__UpdateJournalMarkersResponse* ns3__updateJournalMarkersResponse);
//gsoap ns3 service method-action: updateUser ""
int __ns3__updateUser(ns3__UpdateUserRequest* ns3__updateUser, ns3__UpdateUserResponse* ns3__updateUserResponse);
