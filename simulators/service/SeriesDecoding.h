#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The service's side of the measurement series wire form: base64, then one zlib stream.
namespace analysis {

// Standard alphabet with padding; nullopt for any other character or a bad length.
std::optional<std::vector<std::uint8_t>> decodeBase64(const std::string& text);
// One complete zlib stream; nullopt when it is damaged or has trailing bytes.
std::optional<std::vector<std::uint8_t>> inflateStream(const std::vector<std::uint8_t>& stream);
// decodeBase64, then inflateStream.
std::optional<std::vector<std::uint8_t>> decodeSeries(const std::string& text);

std::vector<std::uint16_t> unpackUnsigned16(const std::vector<std::uint8_t>& packed);
std::vector<int> unpackSigned16(const std::vector<std::uint8_t>& packed);
std::vector<int> unpackSigned8(const std::vector<std::uint8_t>& packed);

} // namespace analysis
