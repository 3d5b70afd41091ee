#pragma once

#include "files/XmlBounds.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <xercesc/sax2/Attributes.hpp>

// Counts the names the parser reports to its SAX2 handler, in the order it reports them, and
// refuses (XmlBoundExceeded) the first one that makes the parser keep more distinct names than
// their bound (element names, attribute names for each element name, namespace prefixes and URIs,
// and their lengths added up), or hold more namespace declarations on one element, in scope at once
// or on nested elements than theirs. The parser has then kept at most one start tag's worth more,
// which the tag bound of the input stream limits. What is kept here is counted against the bound
// character for character.
class XmlNameBounds {
public:
    explicit XmlNameBounds(const XmlBounds& bounds = {}) : bounds_(bounds) {}

    // Forgets the names of the document before.
    void reset();
    // A namespace declaration on the element about to start.
    void startPrefixMapping(std::u16string_view prefix, std::u16string_view uri);
    void startElement(std::u16string_view qualifiedName, const xercesc::Attributes& attributes);
    void endElement();

private:
    enum class Kind : char16_t { Element = 1, Attribute, Prefix, Uri };

    // Key (kind, element number, name) and number of each name kept.
    using Seen = std::unordered_map<std::u16string, std::uint32_t>;

    const Seen::value_type& note(Kind kind, std::u16string_view name, std::uint32_t element = 0);
    void notePrefix(std::u16string_view qualifiedName);

    XmlBounds bounds_;
    Seen seen_;
    std::size_t seenCharacters_ = 0;
    std::u16string key_;
    const Seen::value_type* lastElement_ = nullptr; // the element that started last
    std::size_t pendingDeclarations_ = 0;           // on the element about to start
    std::vector<std::size_t> declarationsOpen_;     // per element open
    std::size_t inScope_ = 0;
    std::size_t levels_ = 0;
};
