#include "files/Cp1252.h"

#include <array>

namespace {

// 0x80..0x9F; the five bytes the code page leaves open map to the control characters of the same
// value, as the system's conversion does.
constexpr std::array<char16_t, 32> highControlRange{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t decodeByte(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? highControlRange[byte - 0x80] : char16_t(byte);
}

char encodeUnit(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return char(unit);
    for (std::size_t i = 0; i < highControlRange.size(); ++i)
        if (highControlRange[i] == unit)
            return char(0x80 + i);
    return '?';
}

} // namespace

namespace cp1252 {

QString decode(std::string_view bytes) {
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(decodeByte(static_cast<unsigned char>(byte)));
    return text;
}

std::string encode(QStringView text) {
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is one unknown character, not two.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        bytes += text[i].isSurrogate() ? '?' : encodeUnit(text[i].unicode());
    }
    return bytes;
}

} // namespace cp1252
