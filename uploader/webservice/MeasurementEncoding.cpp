/*
 * Builds one heap-allocated message per measurement log and later frees it. Samples are first laid
 * out as plain bytes, one axis at a time, and a SeriesEncoder turns those bytes into the series
 * carried by the message. One encoder serves a whole encodeMeasurements call. The messages hold
 * raw pointers, so each list filled here has to go through freeMeasurements.
 */
#include "webservice/MeasurementEncoding.h"

#include "webservice/Conversions.h"

#include <memory>

namespace {

template <class Sample> auto axisValue(const Sample& sample, char axis) {
    switch (axis) {
    case 'x':
        return sample.x;
    case 'y':
        return sample.y;
    default:
        return sample.z;
    }
}

void packAxis(const std::vector<AccData16bit>& samples, char axis, std::uint8_t* out) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The unsigned cast keeps the two's-complement bits of a negative sample, and the high
        // byte is written first: -2 becomes 0xFFFE and is stored as FF FE.
        const auto value = static_cast<std::uint16_t>(axisValue(samples[i], axis));
        out[2 * i] = static_cast<std::uint8_t>(value >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(value & 0xFF);
    }
}

void packAxis(const std::vector<AccData8bit>& samples, char axis, std::uint8_t* out) {
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = static_cast<std::uint8_t>(axisValue(samples[i], axis));
}

// Fills items 0 to 2 by index rather than adding them, so the vector must already hold three
// elements.
template <class Sample>
void appendAxisSeries(std::vector<_ns3__Measurement_series>& series, const std::vector<Sample>& samples,
                      const char* const names[3], const IbiDataElement& log, SeriesEncoder& encoder) {
    const char axes[3] = {'x', 'y', 'z'};
    for (int i = 0; i < 3; ++i) {
        _ns3__Measurement_series& item = series[i];
        item.type = names[i];
        // The size given to encode must equal what packAxis writes through out: two bytes per
        // sample for the 16-bit overload, one for the 8-bit overload.
        item.series = encoder.encode(samples.size() * sizeof(Sample::x),
                                     [&](std::uint8_t* out) { packAxis(samples, axes[i], out); });
        item.sampling = new double(log.accInterval);
        item.range = new int(log.gScale);
    }
}

constexpr const char* kNames16[3] = {"AccelerationX16bit", "AccelerationY16bit", "AccelerationZ16bit"};
constexpr const char* kNames8[3] = {"AccelerationX8bit", "AccelerationY8bit", "AccelerationZ8bit"};

} // namespace

ByteBuffer packAccelerationAxis16(const std::vector<AccData16bit>& samples, char axis) {
    ByteBuffer packed;
    packAccelerationAxis16(samples, axis, packed);
    return packed;
}

void packAccelerationAxis16(const std::vector<AccData16bit>& samples, char axis, ByteBuffer& out) {
    // The resize comes before data() is taken because it may move the storage, and packAxis writes
    // without checking bounds.
    out.resize(samples.size() * 2);
    packAxis(samples, axis, out.data());
}

ByteBuffer packAccelerationAxis8(const std::vector<AccData8bit>& samples, char axis) {
    ByteBuffer packed;
    packAccelerationAxis8(samples, axis, packed);
    return packed;
}

void packAccelerationAxis8(const std::vector<AccData8bit>& samples, char axis, ByteBuffer& out) {
    out.resize(samples.size());
    packAxis(samples, axis, out.data());
}

void encodeMeasurements(std::vector<ns3__Measurement*>& measurements, const QString* deviceName,
                        int majorVersion, int minorVersion, const std::vector<IbiDataElement>& logs) {
    SeriesEncoder encoder; // its buffers serve every series of the call
    for (const IbiDataElement& log : logs) {
        // The message enters the list before it is filled, so freeMeasurements can reach it if a
        // later step throws.
        measurements.push_back(new ns3__Measurement);
        ns3__Measurement& message = *measurements.back();
        message.startTimeTz = dateTimeToEpochMs(log.start);
        // Zero is a valid version and is sent; only negative numbers mean unknown.
        if (majorVersion >= 0)
            message.deviceMajorVersion = new int(majorVersion);
        if (minorVersion >= 0)
            message.deviceMinorVersion = new int(minorVersion);
        if (deviceName)
            message.deviceName = new std::string(unicodeStringToUtf8(*deviceName));
        // Two bytes are reserved per RR value. log.rr is dereferenced for every log, so it must be
        // set even when there are no values.
        message.rriData =
            encoder.encode(log.rr->size() * 2, [&](std::uint8_t* out) { packRrSeries(*log.rr, out); });
        // The flag alone selects the width. A log flagged 16-bit whose 16-bit list is empty gets
        // no series, even if it holds 8-bit samples, and the list of the other width is not
        // touched.
        if (log.acc16bit && !log.acc16Samples->empty()) {
            message.series = new std::vector<_ns3__Measurement_series>(3);
            appendAxisSeries(*message.series, *log.acc16Samples, kNames16, log, encoder);
        } else if (!log.acc16bit && !log.acc8Samples->empty()) {
            message.series = new std::vector<_ns3__Measurement_series>(3);
            appendAxisSeries(*message.series, *log.acc8Samples, kNames8, log, encoder);
        }
    }
}

void freeMeasurements(std::vector<ns3__Measurement*>& measurements) {
    for (ns3__Measurement* message : measurements) {
        delete message->deviceName;
        delete message->deviceMajorVersion;
        delete message->deviceMinorVersion;
        // The series list exists only for logs that had samples. Its items' sampling and range are
        // reached through the list, so they are deleted before it, and the message itself goes
        // last.
        if (message->series) {
            for (_ns3__Measurement_series& item : *message->series) {
                delete item.sampling;
                delete item.range;
            }
            delete message->series;
        }
        delete message;
    }
    // Leaves no dangling pointers behind, so calling this again on the same list does nothing.
    measurements.clear();
}
