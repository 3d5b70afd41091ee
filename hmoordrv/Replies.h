#pragma once

#include "hmoordrv/hmoordrv.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hmoor {

// Decimal value of the text's leading number, 0 when it does not start with one.
std::int32_t parseDecimal(std::string_view text);
// Decimal value of the two characters at position (0 past the end or when not a number).
std::int32_t twoDigitField(std::string_view text, std::size_t position);
// Serial number of a CGS reply ("S:HV" and six digits, letters in any case); 0 when the reply
// is not a recorder's.
std::int32_t parseSerialReply(std::string_view reply);
// The seven clock fields of a CG8 value (characters 0-1, 2-3, ... 12-13).
std::array<std::int32_t, 7> parseClock(std::string_view text);
// The information record of a CGI reply.
MeasurementInfoBlock parseMeasurementInfo(std::string_view reply);
// The seven clock fields as fourteen digits; false when a field lies outside 0-99.
bool formatClock(const std::int32_t (&clock)[7], std::string& text);
// A command with a measurement number of three digits ("CGI012"); false outside 0-999.
bool commandWithNumber(std::string_view command, int number, std::string& text);
// True when the NUL-terminated field holds only printable 8-bit text: no control character (C0,
// DEL or C1, which holds the lead byte), so nothing that could end a command or start another.
bool isSendableText(const char* field, std::size_t size);

} // namespace hmoor
