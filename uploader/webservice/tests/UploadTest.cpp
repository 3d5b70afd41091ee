// Measurement uploads end to end: the service decodes every series and finds what was sent.
#include "XmlQuery.h"
#include "records/IbiDataElement.h"
#include "simulators/service/SeriesDecoding.h"
#include "testsupport/LoopbackService.h"
#include "webservice/Conversions.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>

using namespace testsupport;
using namespace wstest;
using analysis::Outcome;

namespace {

std::vector<IbiDataElement> sampleLogs() {
    std::mt19937 random(3);
    IbiDataElement rrOnly;
    rrOnly.start = TDateTime::encode(2024, 3, 1, 8, 0, 0);
    for (int i = 0; i < 5000; ++i)
        rrOnly.rr->push_back(static_cast<std::uint16_t>(600 + random() % 600));
    rrOnly.rr->push_back(IbiDataElement::gapFiller);
    IbiDataElement with16 = rrOnly;
    with16.rr = std::make_shared<std::vector<std::uint16_t>>(500, 1000);
    with16.start = TDateTime::encode(2024, 3, 2, 8, 0, 0);
    with16.acc16bit = true;
    with16.gScale = 16;
    with16.accInterval = 0.04;
    for (int i = 0; i < 3000; ++i)
        with16.acc16Samples->push_back({static_cast<std::int16_t>(random()), static_cast<std::int16_t>(-i),
                                        static_cast<std::int16_t>(i * 7)});
    IbiDataElement with8 = rrOnly;
    with8.start = TDateTime::encode(2024, 3, 3, 8, 0, 0);
    with8.acc8Samples = std::make_shared<std::vector<AccData8bit>>();
    with8.acc16bit = false;
    with8.gScale = 4;
    with8.accInterval = 0.1;
    for (int i = 0; i < 2000; ++i)
        with8.acc8Samples->push_back(
            {static_cast<std::int8_t>(random()), static_cast<std::int8_t>(-i), static_cast<std::int8_t>(i)});
    return {rrOnly, with16, with8};
}

template <class Sample> std::vector<int> axis(const std::vector<Sample>& samples, int which) {
    std::vector<int> values;
    for (const Sample& s : samples)
        values.push_back(which == 0 ? s.x : which == 1 ? s.y : s.z);
    return values;
}

class Upload : public ::testing::TestWithParam<bool> {
protected:
    Upload() : loop(GetParam()) {}
    LoopbackService loop;
};

TEST_P(Upload, serviceDecodesEverySeriesAsSent) {
    const std::vector<IbiDataElement> logs = sampleLogs();
    const std::int64_t assessmentId = 100;
    const QString device = QStringLiteral("HW2-0042");
    bool ok = false;
    ASSERT_TRUE(loop.api.createMeasurements(nullptr, &assessmentId, &device, 2, 5, &ok, &logs))
        << WSApi::lastError().toStdString();
    EXPECT_TRUE(ok);
    const std::string body = loop.service.requests("createMeasurements").back().body;
    EXPECT_FALSE(hasElement(body, "userId"));
    EXPECT_EQ(elementTexts(body, "measurement").size(), 3u);
    // Every series as sent (the RR texts and the axis texts, not their enclosing items): a zlib
    // stream at level 6. (MinGW's std::regex recurses per character: long series overflow its stack.)
    static const QRegularExpression seriesText(QStringLiteral("<ns3:(rriData|series)>([^<]+)</ns3:\\1>"));
    int seriesSent = 0;
    for (const QRegularExpressionMatch& match : seriesText.globalMatch(QString::fromStdString(body))) {
        ++seriesSent;
        const std::string text = match.captured(2).toStdString();
        const auto stream = analysis::decodeBase64(text);
        ASSERT_TRUE(stream && stream->size() > 2) << text;
        EXPECT_EQ((*stream)[0], 0x78);
        EXPECT_EQ((*stream)[1], 0x9C);
    }
    EXPECT_EQ(seriesSent, 3 + 2 * 3);
    loop.service.withData([&](analysis::ServiceData& data) {
        ASSERT_EQ(data.measurements.size(), 3u);
        for (std::size_t i = 0; i < logs.size(); ++i) {
            const analysis::Measurement& m = data.measurements[i];
            EXPECT_EQ(m.userId, 1); // the signed-in account's own when no user is given
            EXPECT_EQ(m.assessmentId, std::optional<std::int64_t>(100));
            EXPECT_EQ(m.startTimeTz, dateTimeToEpochMs(logs[i].start));
            EXPECT_EQ(m.deviceName, std::optional<std::string>("HW2-0042"));
            EXPECT_EQ(m.deviceMajorVersion, std::optional<int>(2));
            EXPECT_EQ(m.deviceMinorVersion, std::optional<int>(5));
            EXPECT_EQ(m.rr, *logs[i].rr);
        }
        EXPECT_TRUE(data.measurements[0].series.empty());
        const auto& s16 = data.measurements[1].series;
        ASSERT_EQ(s16.size(), 3u);
        const auto& s8 = data.measurements[2].series;
        ASSERT_EQ(s8.size(), 3u);
        const char* axes16[] = {"AccelerationX16bit", "AccelerationY16bit", "AccelerationZ16bit"};
        const char* axes8[] = {"AccelerationX8bit", "AccelerationY8bit", "AccelerationZ8bit"};
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(s16[a].type, axes16[a]);
            EXPECT_EQ(s16[a].sampling, std::optional<double>(0.04));
            EXPECT_EQ(s16[a].range, std::optional<int>(16));
            EXPECT_EQ(s16[a].values, axis(*logs[1].acc16Samples, a));
            EXPECT_EQ(s8[a].type, axes8[a]);
            EXPECT_EQ(s8[a].sampling, std::optional<double>(0.1));
            EXPECT_EQ(s8[a].range, std::optional<int>(4));
            EXPECT_EQ(s8[a].values, axis(*logs[2].acc8Samples, a));
        }
    });
}

TEST_P(Upload, faultElementClearsOkButTheExchangeSucceeded) {
    const std::vector<IbiDataElement> logs{IbiDataElement()};
    const std::int64_t userId = 10;
    loop.service.script("createMeasurements", Outcome::FaultElement);
    bool ok = true;
    ASSERT_TRUE(loop.api.createMeasurements(&userId, nullptr, nullptr, -1, -1, &ok, &logs));
    EXPECT_FALSE(ok);
    const std::string body = loop.service.requests("createMeasurements").back().body;
    EXPECT_EQ(elementText(body, "userId"), "10");
    EXPECT_FALSE(hasElement(body, "assessmentId"));
    EXPECT_FALSE(hasElement(body, "deviceName"));
    EXPECT_FALSE(hasElement(body, "deviceMajorVersion"));
}

INSTANTIATE_TEST_SUITE_P(Transports, Upload, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "https" : "http"; });

// The upload waits longer for the service than other calls, but never without end, and the
// proxy's own time-outs are back after every way out of the call.
TEST(UploadTimeouts, ownStallTimeOutThenTheCallTimeOutsAgain) {
    LoopbackService loop;
    // Both time-outs are what this test is about: shortened, the upload's still far beyond the
    // first upload's delay.
    loop.api.setTimeoutsForTests(std::chrono::milliseconds(300), std::chrono::seconds(5));
    const std::vector<IbiDataElement> logs{IbiDataElement()};
    bool ok = false;
    loop.service.script("createMeasurements", {Outcome::Normal, 800});
    EXPECT_TRUE(loop.api.createMeasurements(nullptr, nullptr, nullptr, -1, -1, &ok, &logs))
        << WSApi::lastError().toStdString();
    const WSApi::ContextTimeouts after = loop.api.uploaderTimeoutsForTests();
    EXPECT_EQ(after.recv, -300000);
    EXPECT_EQ(after.send, -300000);
    EXPECT_EQ(after.connect, -300000);

    loop.service.script("getUserInfo", {Outcome::Normal, Outcome::untilClientGivesUp});
    UserAccount account;
    TDateTime time;
    int offset = 0;
    EXPECT_FALSE(loop.api.getUserInfo(&account, &time, &offset));

    loop.service.script("createMeasurements", {Outcome::Normal, 60000}); // cut short when the service stops
    EXPECT_FALSE(loop.api.createMeasurements(nullptr, nullptr, nullptr, -1, -1, &ok, &logs));
    EXPECT_TRUE(WSApi::lastRequestLeft());
}

TEST(UploadTimeouts, restoredAfterAnException) {
    LoopbackService loop;
    loop.api.setTimeoutsForTests(std::chrono::seconds(15), std::chrono::minutes(10));
    WSApi::ContextTimeouts during;
    loop.api.setCallHookForTests([&](const char* operation) {
        if (std::string(operation) != "createMeasurements")
            return;
        during = loop.api.uploaderTimeoutsForTests();
        throw std::runtime_error("inside the upload");
    });
    const std::vector<IbiDataElement> logs{IbiDataElement()};
    bool ok = false;
    EXPECT_THROW(loop.api.createMeasurements(nullptr, nullptr, nullptr, -1, -1, &ok, &logs),
                 std::runtime_error);
    EXPECT_EQ(during.recv, 600);
    EXPECT_EQ(during.send, 600);
    EXPECT_EQ(during.connect, 15);
    const WSApi::ContextTimeouts after = loop.api.uploaderTimeoutsForTests();
    EXPECT_EQ(after.recv, 15);
    EXPECT_EQ(after.send, 15);
    EXPECT_EQ(after.accept, 15);
}

} // namespace
