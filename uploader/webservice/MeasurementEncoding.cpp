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

template <class Sample>
void appendAxisSeries(std::vector<_ns3__Measurement_series>& series, const std::vector<Sample>& samples,
                      const char* const names[3], ByteBuffer (*pack)(const std::vector<Sample>&, char),
                      const IbiDataElement& log) {
    const char axes[3] = {'x', 'y', 'z'};
    for (int i = 0; i < 3; ++i) {
        _ns3__Measurement_series& item = series[i];
        item.type = names[i];
        item.series = encodeSeries(pack(samples, axes[i]));
        item.sampling = new double(log.accInterval);
        item.range = new int(log.gScale);
    }
}

constexpr const char* kNames16[3] = {"AccelerationX16bit", "AccelerationY16bit", "AccelerationZ16bit"};
constexpr const char* kNames8[3] = {"AccelerationX8bit", "AccelerationY8bit", "AccelerationZ8bit"};

} // namespace

ByteBuffer packAccelerationAxis16(const std::vector<AccData16bit>& samples, char axis) {
    ByteBuffer packed(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto value = static_cast<std::uint16_t>(axisValue(samples[i], axis));
        packed[2 * i] = static_cast<std::uint8_t>(value >> 8);
        packed[2 * i + 1] = static_cast<std::uint8_t>(value & 0xFF);
    }
    return packed;
}

ByteBuffer packAccelerationAxis8(const std::vector<AccData8bit>& samples, char axis) {
    ByteBuffer packed(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        packed[i] = static_cast<std::uint8_t>(axisValue(samples[i], axis));
    return packed;
}

void encodeMeasurements(std::vector<ns3__Measurement*>& measurements, const QString* deviceName,
                        int majorVersion, int minorVersion, const std::vector<IbiDataElement>& logs) {
    for (const IbiDataElement& log : logs) {
        measurements.push_back(new ns3__Measurement);
        ns3__Measurement& message = *measurements.back();
        message.startTimeTz = dateTimeToEpochMs(log.start);
        if (majorVersion >= 0)
            message.deviceMajorVersion = new int(majorVersion);
        if (minorVersion >= 0)
            message.deviceMinorVersion = new int(minorVersion);
        if (deviceName)
            message.deviceName = new std::string(unicodeStringToUtf8(*deviceName));
        message.rriData = encodeSeries(packRrSeries(*log.rr));
        if (log.acc16bit && !log.acc16Samples->empty()) {
            message.series = new std::vector<_ns3__Measurement_series>(3);
            appendAxisSeries(*message.series, *log.acc16Samples, kNames16, packAccelerationAxis16, log);
        } else if (!log.acc16bit && !log.acc8Samples->empty()) {
            message.series = new std::vector<_ns3__Measurement_series>(3);
            appendAxisSeries(*message.series, *log.acc8Samples, kNames8, packAccelerationAxis8, log);
        }
    }
}

void freeMeasurements(std::vector<ns3__Measurement*>& measurements) {
    for (ns3__Measurement* message : measurements) {
        delete message->deviceName;
        delete message->deviceMajorVersion;
        delete message->deviceMinorVersion;
        if (message->series) {
            for (_ns3__Measurement_series& item : *message->series) {
                delete item.sampling;
                delete item.range;
            }
            delete message->series;
        }
        delete message;
    }
    measurements.clear();
}
