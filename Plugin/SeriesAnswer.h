#pragma once

#include "Plugin/RrDataRecord.h"
#include "platform/pluginkit/Variant.h"
#include "webservice/SeriesEncoding.h"

#include <string>
#include <vector>

// The series the page receives: the values laid out as bytes (the RR layout and base64 shared with
// the desktop program's upload), one zlib stream at zlib's default level, base64 text.
namespace plugin {

enum class Axis { X, Y, Z };

// The bytes as one zlib stream at level 6, in base64; raises std::runtime_error("Compression
// failed") when compression does not succeed.
std::string compressAndEncode(const ByteBuffer& bytes);

// RR intervals go through the shared packRrSeries (unsigned 16-bit, most significant byte first).
// One axis of 16-bit samples: signed 16-bit, most significant byte first.
ByteBuffer axisBytes(const std::vector<AccData16bit>& samples, Axis axis);
// One axis of 8-bit samples: one signed byte each.
ByteBuffer axisBytes(const std::vector<AccData8bit>& samples, Axis axis);

// The page's map of one record: startTime and duration as decimal texts, accDataIs16bit as
// "true"/"false", accGScale, accSampling (seconds), ibiData, and the three axis series of the
// record's sample width when it has samples.
pluginkit::VariantMap elementMap(const RrDataRecord& record);

} // namespace plugin
