#pragma once

#include "records/IbiDataElement.h"
#include "soapH.h"
#include "webservice/SeriesEncoding.h"

#include <QString>
#include <vector>

// Measurement logs as the uploader service's measurement messages: the start in epoch
// milliseconds, the device name and versions when known, the RR series and, when the log has
// samples of the width its 16-bit flag selects, three axis series X, Y, Z.

ByteBuffer packAccelerationAxis16(const std::vector<AccData16bit>& samples, char axis);
ByteBuffer packAccelerationAxis8(const std::vector<AccData8bit>& samples, char axis);
// The same into out, whose memory is reused when it is large enough.
void packAccelerationAxis16(const std::vector<AccData16bit>& samples, char axis, ByteBuffer& out);
void packAccelerationAxis8(const std::vector<AccData8bit>& samples, char axis, ByteBuffer& out);

// Appends one new message per log; deviceName null leaves the name out, negative versions too.
// On an exception the messages already appended stay in the list for freeMeasurements.
void encodeMeasurements(std::vector<ns3__Measurement*>& measurements, const QString* deviceName,
                        int majorVersion, int minorVersion, const std::vector<IbiDataElement>& logs);
// Frees what encodeMeasurements allocated and empties the list.
void freeMeasurements(std::vector<ns3__Measurement*>& measurements);
