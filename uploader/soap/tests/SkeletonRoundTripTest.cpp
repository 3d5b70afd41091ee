// A request written by the client proxy, served by the generated server skeleton and its answer
// read back by the proxy: both halves of the binding agree on every element.
#include "MessageCapture.h"
#include "soapExternalUploader63ServiceBindingProxy.h"
#include "soapExternalUploader63ServiceBindingService.h"
#include "wsseapi-lite.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace soaptest;

namespace {

// One set of flags is shared by the proxy's input and output and by the service. SOAP_C_UTFSTRING
// makes gSOAP hold character strings as UTF-8 on both sides.
constexpr soap_mode kMode = SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING;

// Answers createMeasurements with the sizes it read; every other operation is left unimplemented.
class RecordingService : public ExternalUploader63ServiceBindingService {
public:
    RecordingService() : ExternalUploader63ServiceBindingService(kMode) {}

    std::string user;
    bool passwordMatches = false;
    std::vector<std::string> received;

    int createMeasurements(ns3__CreateMeasurementsRequest* request,
                           ns3__CreateMeasurementsResponse* response) override {
        // The name is copied into a std::string because the returned pointer refers to memory of
        // this context, which serveOne releases before the test reads `user`. A request without a
        // username gives an empty string.
        user = soap_wsse_get_Username(this) ? soap_wsse_get_Username(this) : "";
        passwordMatches = soap_wsse_verify_Password(this, "secret") == SOAP_OK;
        for (const ns3__Measurement* m : request->measurement) {
            received.push_back(std::to_string(m->startTimeTz) + ":" + m->rriData);
            if (m->series)
                for (const auto& s : *m->series)
                    received.push_back(s.type + ":" + s.series);
        }
        // The fault and its message are allocated from this context, so they outlive this method
        // until the skeleton has serialized them; destroy() releases them later.
        response->fault = soap_new_ns1__Fault(this);
        response->fault->className = "Stored";
        response->fault->message = soap_new_std__string(this);
        *response->fault->message = std::to_string(received.size());
        return SOAP_OK;
    }

    // Serves one request from `message` and returns the HTTP answer.
    std::string serveOne(const std::string& message) {
        // The context only borrows these local streams, so both pointers are cleared before the
        // streams go out of scope. destroy() has to follow serve(), because the response being
        // written belongs to the context.
        std::istringstream in(message);
        std::ostringstream out;
        is = &in;
        os = &out;
        serve();
        is = nullptr;
        os = nullptr;
        destroy();
        return out.str();
    }
};

class SkeletonRoundTripTest : public ::testing::Test {
protected:
    ExternalUploader63ServiceBindingProxy client{kMode, kMode};
    RecordingService service;

    // Runs `call` while a capture is attached to the client and joins header and body with the
    // blank line HTTP needs between them. EXPECT_EQ is used because a gtest ASSERT cannot appear
    // in a function that returns a value.
    std::string send(const std::function<int()>& call) {
        RequestCapture out(&client);
        EXPECT_EQ(call(), SOAP_OK);
        return out.httpHeader() + "\r\n\r\n" + out.body();
    }
};

TEST_F(SkeletonRoundTripTest, createMeasurementsReachesTheServiceWithItsToken) {
    soap_wsse_add_UsernameTokenText(&client, "Id", "anna", "secret");
    ns3__CreateMeasurementsRequest request;
    ns3__Measurement m;
    m.startTimeTz = 1700000000000;
    m.rriData = "eJzj";
    std::vector<_ns3__Measurement_series> series(2);
    series[0].type = "AccelerationX8bit";
    series[0].series = "AAEC";
    // The data of this second series stays empty; the service must still see the element and
    // record "AccelerationY8bit:".
    series[1].type = "AccelerationY8bit";
    m.series = &series;
    request.measurement = {&m};

    const std::string answer =
        service.serveOne(send([&] { return client.send_createMeasurements(nullptr, nullptr, &request); }));

    EXPECT_EQ(service.user, "anna");
    EXPECT_TRUE(service.passwordMatches);
    EXPECT_EQ(service.received, (std::vector<std::string>{"1700000000000:eJzj", "AccelerationX8bit:AAEC",
                                                          "AccelerationY8bit:"}));
    ResponseFeed feed(&client, answer);
    ns3__CreateMeasurementsResponse response;
    ASSERT_EQ(client.recv_createMeasurements(&response), SOAP_OK);
    ASSERT_NE(response.fault, nullptr);
    EXPECT_EQ(response.fault->className, "Stored");
    ASSERT_NE(response.fault->message, nullptr);
    // One measurement and its two series make three entries in `received`, hence "3".
    EXPECT_EQ(*response.fault->message, "3");
}

// RecordingService does not override this operation, so the inherited handler answers, and the
// proxy must turn that answer into an error code and a fault text.
TEST_F(SkeletonRoundTripTest, unimplementedOperationAnswersWithAFault) {
    ns3__GetJournalMarkersRequest request;
    const std::string answer =
        service.serveOne(send([&] { return client.send_getJournalMarkers(nullptr, nullptr, &request); }));
    ResponseFeed feed(&client, answer);
    ns3__GetJournalMarkersResponse response;
    EXPECT_NE(client.recv_getJournalMarkers(&response), SOAP_OK);
    ASSERT_NE(client.soap_fault_string(), nullptr);
}

} // namespace
