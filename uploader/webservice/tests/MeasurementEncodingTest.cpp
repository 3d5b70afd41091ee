// Measurement logs as measurement messages.
#include "webservice/MeasurementEncoding.h"

#include "simulators/service/SeriesDecoding.h"

#include <gtest/gtest.h>

namespace {

// Frees the encoded messages at scope exit, including when a failed ASSERT leaves the test early.
struct Encoded {
    std::vector<ns3__Measurement*> list;
    ~Encoded() { freeMeasurements(list); }
};

// Gives each axis a recognisable content: x counts up from 0, y is constantly -2 and z constantly
// 300, so swapped axes or bytes show up in the packed data.
IbiDataElement logWith16(std::size_t samples) {
    IbiDataElement log;
    log.acc16bit = true;
    log.gScale = 8;
    log.accInterval = 0.04;
    for (std::size_t i = 0; i < samples; ++i)
        log.acc16Samples->push_back({static_cast<std::int16_t>(i), -2, 300});
    return log;
}

// A null device name and versions of -1 mean "not known" and leave the message's pointers null. A
// log without acceleration samples gets no series list at all, while its RR text is still the
// compressed form of zero bytes.
TEST(MeasurementEncoding, logWithoutSamplesStillCarriesItsRrText) {
    Encoded encoded;
    encodeMeasurements(encoded.list, nullptr, -1, -1, {IbiDataElement()});
    ASSERT_EQ(encoded.list.size(), 1u);
    const ns3__Measurement& m = *encoded.list[0];
    EXPECT_EQ(m.rriData, "eJwDAAAAAAE="); // zlib's stream of no bytes at level 6
    EXPECT_EQ(m.series, nullptr);
    EXPECT_EQ(m.deviceName, nullptr);
    EXPECT_EQ(m.deviceMajorVersion, nullptr);
    EXPECT_EQ(m.deviceMinorVersion, nullptr);
}

// An empty device name and version 0 are real values and must be sent, unlike null and -1. Each
// axis packs 500 samples of two bytes into 1000 bytes, high byte first: -2 is 0xFFFE, giving FF
// FE, and 300 is 0x012C, giving 01 2C.
TEST(MeasurementEncoding, sixteenBitAxesInOrderWithSamplingAndRange) {
    Encoded encoded;
    const QString device;
    encodeMeasurements(encoded.list, &device, 0, 7, {logWith16(500)});
    const ns3__Measurement& m = *encoded.list[0];
    ASSERT_NE(m.deviceName, nullptr);
    EXPECT_EQ(*m.deviceName, "");
    EXPECT_EQ(*m.deviceMajorVersion, 0);
    EXPECT_EQ(*m.deviceMinorVersion, 7);
    ASSERT_NE(m.series, nullptr);
    ASSERT_EQ(m.series->size(), 3u);
    const char* names[] = {"AccelerationX16bit", "AccelerationY16bit", "AccelerationZ16bit"};
    for (int i = 0; i < 3; ++i) {
        const _ns3__Measurement_series& item = (*m.series)[i];
        EXPECT_EQ(item.type, names[i]);
        EXPECT_EQ(*item.sampling, 0.04);
        EXPECT_EQ(*item.range, 8);
        const auto packed = analysis::decodeSeries(item.series);
        ASSERT_TRUE(packed);
        EXPECT_EQ(packed->size(), 1000u);
    }
    const auto y = analysis::decodeSeries((*m.series)[1].series);
    EXPECT_EQ((*y)[0], 0xFF);
    EXPECT_EQ((*y)[1], 0xFE);
    const auto z = analysis::decodeSeries((*m.series)[2].series);
    EXPECT_EQ((*z)[0], 0x01);
    EXPECT_EQ((*z)[1], 0x2C);
}

// Samples are stored per moment but packed per axis: the y values 5 and -128 of the two samples
// become 05 80 in two's complement. The 16-bit packing of -2 and 300 takes two bytes each, FF FE
// 01 2C.
TEST(MeasurementEncoding, eightBitAxesPackOneByteEach) {
    IbiDataElement log;
    log.gScale = 2;
    log.accInterval = 0.1;
    log.acc8Samples->push_back({-2, 5, 127});
    log.acc8Samples->push_back({5, -128, 0});
    EXPECT_EQ(packAccelerationAxis8(*log.acc8Samples, 'x'), (ByteBuffer{0xFE, 0x05}));
    EXPECT_EQ(packAccelerationAxis16({{-2, 0, 0}, {300, 0, 0}}, 'x'), (ByteBuffer{0xFF, 0xFE, 0x01, 0x2C}));
    Encoded encoded;
    encodeMeasurements(encoded.list, nullptr, -1, -1, {log});
    const auto& series = *encoded.list[0]->series;
    EXPECT_EQ(series[0].type, "AccelerationX8bit");
    EXPECT_EQ(series[2].type, "AccelerationZ8bit");
    EXPECT_EQ(analysis::decodeSeries(series[1].series), (std::vector<std::uint8_t>{0x05, 0x80}));
}

// acc16bit decides which sample list is read, even if that list is empty and the other one is
// filled. Both logs therefore yield a measurement without series, not one with the other width.
TEST(MeasurementEncoding, theFlagAloneChoosesTheSamples) {
    IbiDataElement flagSetOnly8 = IbiDataElement();
    flagSetOnly8.acc16bit = true;
    flagSetOnly8.acc8Samples->push_back({1, 2, 3});
    IbiDataElement flagClearOnly16 = logWith16(3);
    flagClearOnly16.acc16bit = false;
    Encoded encoded;
    encodeMeasurements(encoded.list, nullptr, -1, -1, {flagSetOnly8, flagClearOnly16});
    ASSERT_EQ(encoded.list.size(), 2u);
    EXPECT_EQ(encoded.list[0]->series, nullptr);
    EXPECT_EQ(encoded.list[1]->series, nullptr);
}

// Start times go out in milliseconds but rounded to whole seconds: 400 ms becomes 0 and 600 ms
// becomes 1000. Each call adds to the list, so two logs and then one make three, and no logs add
// nothing. The RR values 1000, 65535 and 800 pack as 03 E8, FF FF and 03 20, the largest 16-bit
// value included.
TEST(MeasurementEncoding, startTimesAndAppendingToTheList) {
    IbiDataElement early, late, gap;
    early.start = TDateTime::encode(1970, 1, 1, 0, 0, 0, 400);
    late.start = TDateTime::encode(1970, 1, 1, 0, 0, 0, 600);
    gap.rr->assign({1000, 65535, 800});
    Encoded encoded;
    encodeMeasurements(encoded.list, nullptr, -1, -1, {});
    EXPECT_TRUE(encoded.list.empty());
    encodeMeasurements(encoded.list, nullptr, -1, -1, {early, late});
    encodeMeasurements(encoded.list, nullptr, -1, -1, {gap});
    ASSERT_EQ(encoded.list.size(), 3u);
    EXPECT_EQ(encoded.list[0]->startTimeTz, 0);
    EXPECT_EQ(encoded.list[1]->startTimeTz, 1000);
    EXPECT_EQ(analysis::decodeSeries(encoded.list[2]->rriData),
              (std::vector<std::uint8_t>{0x03, 0xE8, 0xFF, 0xFF, 0x03, 0x20}));
    // Freeing also empties the list, which is what makes the second call below and the one in the
    // destructor of Encoded harmless.
    freeMeasurements(encoded.list);
    EXPECT_TRUE(encoded.list.empty());
    freeMeasurements(encoded.list);
}

} // namespace
