/*
 * Converts between the values a page exchanges with the plug-in and the plain C++ data the
 * simulators hold, so that a test can compare both sides. Time maps and measurement requests are
 * built here. Series texts come back through one shared text decoder, and each caller then unpacks
 * the bytes at its own sample width. A bad text records a test failure and yields no bytes.
 */
#include "Plugin/tests/harness/PageValues.h"

#include "simulators/service/SeriesDecoding.h"

#include <cstring>
#include <gtest/gtest.h>
#include <numeric>

namespace pluginharness {
namespace {

std::vector<std::uint8_t> decodeText(const pluginkit::variant& text) {
    if (!text.is(pluginkit::VariantKind::Text)) {
        ADD_FAILURE() << "not a text: " << text.describe();
        return {};
    }
    const auto bytes = analysis::decodeSeries(text.asText());
    EXPECT_TRUE(bytes.has_value()) << "does not decode: " << text.asText();
    return bytes.value_or(std::vector<std::uint8_t>{});
}

} // namespace

pluginkit::VariantMap pageTime(int year, int mon, int mday, int hour, int min, int sec, int wday) {
    return {{"year", year}, {"mon", mon}, {"mday", mday}, {"hour", hour},
            {"min", min},   {"sec", sec}, {"wday", wday}};
}

HW2_DeviceTime recorderTime(const pluginkit::VariantMap& time) {
    const auto byte = [&](const char* key, int offset = 0) {
        return static_cast<std::uint8_t>(time.at(key).asInteger() - offset);
    };
    // Position matters in this list: the day precedes the month, and the weekday and seconds
    // precede the minutes. The year is kept as an offset from 2000, so 2024 becomes 24.
    return {byte("year", 2000), byte("mday"), byte("mon"), byte("hour"),
            byte("wday"),       byte("sec"),  byte("min")};
}

bool sameClock(const HW2_DeviceTime& a, const HW2_DeviceTime& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

pluginkit::VariantMap measurementRequest(std::uint32_t guid, std::int64_t startTime) {
    // Page numbers are doubles.
    return {{"guid", static_cast<double>(guid)}, {"startTime", static_cast<double>(startTime)}};
}

std::vector<std::uint16_t> decodeRr(const pluginkit::variant& text) {
    return analysis::unpackUnsigned16(decodeText(text));
}

std::vector<int> decodeAxis16(const pluginkit::variant& text) {
    return analysis::unpackSigned16(decodeText(text));
}

std::vector<int> decodeAxis8(const pluginkit::variant& text) {
    return analysis::unpackSigned8(decodeText(text));
}

std::vector<std::uint16_t> nonZeroBeats(const hw2sim::Measurement& m) {
    std::vector<std::uint16_t> beats;
    for (const std::uint16_t beat : m.expected.beats) {
        if (beat != 0)
            beats.push_back(beat);
    }
    return beats;
}

std::int64_t sum(const std::vector<std::uint16_t>& values) {
    // The 64-bit seed sets the type accumulate adds in: 40000 + 40000 gives 80000, which a 16-bit
    // total could not hold.
    return std::accumulate(values.begin(), values.end(), std::int64_t(0));
}

std::vector<int> axis(const hw2sim::Measurement& m, int which) {
    std::vector<int> values;
    for (const auto& sample : m.expected.axes)
        values.push_back(sample[static_cast<std::size_t>(which)]);
    return values;
}

} // namespace pluginharness
