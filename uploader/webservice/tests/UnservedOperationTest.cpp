// Operations the service definition declares but the loopback service does not serve: a peer
// calling one learns which operation it was, and the service goes on serving.
#include "soapAccountServiceBindingProxy.h"
#include "soapExternalUploader63ServiceBindingProxy.h"
#include "testsupport/LoopbackService.h"
#include "wsseapi-lite.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// The fault text of a call, or empty when it succeeded.
template <class Proxy> std::string faultOf(Proxy& proxy, int status) {
    if (status == SOAP_OK)
        return {};
    const char** text = soap_faultstring(&proxy);
    return text && *text ? *text : "(no fault text)";
}

template <class Proxy> void signIn(Proxy& proxy) {
    soap_wsse_add_UsernameTokenText(&proxy, "Id", "demo", "secret");
}

TEST(UnservedOperation, faultNamesTheOperation) {
    testsupport::LoopbackService loop;
    analysis::AnalysisService& service = loop.service;
    const std::string base = service.baseAddress();
    const std::string account = base + "AccountService", uploader = base + "External/Uploader63";
    AccountServiceBindingProxy accountProxy(SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING);
    ExternalUploader63ServiceBindingProxy uploaderProxy(SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING);

    struct Row {
        const char* operation;
        std::function<std::string()> call;
    };
    const Row rows[] = {
        {"ns3:getJournalMarkers",
         [&] {
             signIn(uploaderProxy);
             ns3__GetJournalMarkersRequest request;
             ns3__GetJournalMarkersResponse response;
             return faultOf(uploaderProxy,
                            uploaderProxy.getJournalMarkers(uploader.c_str(), nullptr, &request, &response));
         }},
        {"ns3:checkUsernameAvailability",
         [&] {
             signIn(uploaderProxy);
             ns3__CheckUsernameAvailabilityRequest request;
             ns3__CheckUsernameAvailabilityResponse response;
             return faultOf(uploaderProxy, uploaderProxy.checkUsernameAvailability(uploader.c_str(), nullptr,
                                                                                   &request, &response));
         }},
        {"ns2:getServerTime",
         [&] {
             signIn(accountProxy);
             ns2__GetServerTimeRequest request;
             ns2__GetServerTimeResponse response;
             return faultOf(accountProxy,
                            accountProxy.getServerTime(account.c_str(), nullptr, &request, &response));
         }},
        {"ns2:setUserInfo", // the uploader service serves its own setUserInfo, not this one
         [&] {
             signIn(accountProxy);
             ns2__SetUserInfoRequest request;
             ns2__SetUserInfoResponse response;
             return faultOf(accountProxy,
                            accountProxy.setUserInfo(account.c_str(), nullptr, &request, &response));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        const std::string fault = row.call();
        EXPECT_NE(fault.find(row.operation), std::string::npos) << fault;
        const auto requests = service.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().operation, std::string(row.operation).substr(4));
        EXPECT_TRUE(requests.back().authenticated);
    }
    // Both services still answer what they serve.
    signIn(accountProxy);
    ns2__IsAccountValidRequest valid;
    ns2__IsAccountValidResponse validity;
    EXPECT_EQ(faultOf(accountProxy, accountProxy.isAccountValid(account.c_str(), nullptr, &valid, &validity)),
              "");
    EXPECT_EQ(validity.status, "Valid");
    signIn(uploaderProxy);
    ns3__GetUserInfoRequest info;
    ns3__GetUserInfoResponse user;
    EXPECT_EQ(faultOf(uploaderProxy, uploaderProxy.getUserInfo(uploader.c_str(), nullptr, &info, &user)), "");
}

} // namespace
