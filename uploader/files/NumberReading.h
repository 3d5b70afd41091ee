#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// Locale-free readers of the numbers in measurement files, over 8-bit text and over UTF-16
// (parser and program strings) alike. Nothing around the number is skipped: a blank makes the
// text unreadable.
namespace numberreading {

template <class Char> constexpr bool isAsciiDigit(Char c) {
    return c >= Char('0') && c <= Char('9');
}

// An optional "-" followed by one or more digits and nothing else.
template <class Char> constexpr bool isInteger(std::basic_string_view<Char> text) {
    std::size_t i = !text.empty() && text[0] == Char('-') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!isAsciiDigit(text[i]))
            return false;
    return true;
}

namespace detail {

// Stands for text that does not read: no 32-bit value is this.
constexpr std::int64_t unreadable = std::int64_t(1) << 32;

// The value readInt32 reads, or unreadable. A plain integer comes back in a register, where an
// optional may make a round trip through memory that costs more than reading a short number.
template <class Char> std::int64_t int32OrUnreadable(std::basic_string_view<Char> text) {
    bool negative = false;
    std::size_t i = 0;
    if (!text.empty() && (text[0] == Char('-') || text[0] == Char('+'))) {
        negative = text[0] == Char('-');
        i = 1;
    }
    if (i == text.size())
        return unreadable;
    const std::int64_t limit = negative ? -std::int64_t(std::numeric_limits<std::int32_t>::min())
                                        : std::int64_t(std::numeric_limits<std::int32_t>::max());
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!isAsciiDigit(text[i]))
            return unreadable;
        magnitude = magnitude * 10 + (text[i] - Char('0'));
        if (magnitude > limit)
            return unreadable;
    }
    return negative ? -magnitude : magnitude;
}

} // namespace detail

// A decimal integer with an optional "+" or "-" that fits 32 bits.
template <class Char> std::optional<std::int32_t> readInt32(std::basic_string_view<Char> text) {
    const std::int64_t value = detail::int32OrUnreadable(text);
    if (value == detail::unreadable)
        return std::nullopt;
    return std::int32_t(value);
}

// An integer, or two integers around one decimal mark ("." or ","): "1.5", "1,5", "-2" and "15"
// read; "1e3", ".5", "5." and " 1" do not.
template <class Char> std::optional<double> readDecimal(std::basic_string_view<Char> text) {
    std::size_t i = !text.empty() && text[0] == Char('-') ? 1 : 0;
    const std::size_t firstDigit = i;
    while (i < text.size() && isAsciiDigit(text[i]))
        ++i;
    if (i == firstDigit)
        return std::nullopt;
    if (i < text.size()) {
        if (text[i] != Char('.') && text[i] != Char(','))
            return std::nullopt;
        const std::size_t fraction = ++i;
        while (i < text.size() && isAsciiDigit(text[i]))
            ++i;
        if (i == fraction || i != text.size())
            return std::nullopt;
    }
    std::string ascii(text.size(), '.');
    for (std::size_t k = 0; k < text.size(); ++k)
        if (text[k] != Char(','))
            ascii[k] = char(text[k]);
    double value = 0.0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}

// A whole number as readDecimal reads it, whose decimal mark, if any, has only zeros after it:
// "2", "2.0" and "-3,00" read; "2.5", "2.000001", "5." and "+2" do not, nor a number past 32 bits.
template <class Char> std::optional<std::int32_t> readWholeNumber(std::basic_string_view<Char> text) {
    std::size_t mark = 0;
    while (mark < text.size() && text[mark] != Char('.') && text[mark] != Char(','))
        ++mark;
    if (mark < text.size()) {
        const std::basic_string_view<Char> fraction = text.substr(mark + 1);
        if (fraction.empty() || fraction.find_first_not_of(Char('0')) != fraction.npos)
            return std::nullopt;
    }
    const std::basic_string_view<Char> whole = text.substr(0, mark);
    if (!whole.empty() && whole[0] == Char('+'))
        return std::nullopt;
    return readInt32(whole);
}

} // namespace numberreading
