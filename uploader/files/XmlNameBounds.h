#pragma once

#include "files/ParserHashTable.h"
#include "files/XmlBounds.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
#include <xercesc/sax2/Attributes.hpp>

// Counts the names the parser reports to its SAX2 handler, in the order it reports them, and
// refuses (XmlBoundExceeded) the first one that makes the parser keep more distinct names than
// their bound (element names, attribute names for each element name, namespace prefixes and URIs,
// and their lengths added up), or hold more namespace declarations on one element, in scope at once
// or on nested elements than theirs. The parser has then kept at most one start tag's worth more,
// which the tag bound of the input stream limits. What is kept here is counted against the bound
// character for character.
//
// It also files each name in a copy of the parser's hash table that holds it (ParserHashTable), as
// a parser made for the document fills them, and refuses the first name whose bucket holds more
// names than their bound: every lookup of a name then compares at most that many others, however
// the names were chosen.
class XmlNameBounds {
public:
    explicit XmlNameBounds(const XmlBounds& bounds = {});

    // Forgets the names of the document before.
    void reset();
    // A namespace declaration on the element about to start.
    void startPrefixMapping(std::u16string_view prefix, std::u16string_view uri);
    void startElement(std::u16string_view qualifiedName, const xercesc::Attributes& attributes);
    void endElement();

private:
    enum class Kind : char16_t { Element = 1, Attribute, Prefix, Uri };
    struct Entry {
        std::uint32_t number;
        bool declared = false; // a prefix a namespace declaration named
    };

    // Key (kind, element number, name) and number of each name kept.
    using Seen = std::unordered_map<std::u16string, Entry>;

    std::pair<Seen::value_type*, bool> note(Kind kind, std::u16string_view name, std::uint32_t element = 0);
    void notePrefix(std::u16string_view qualifiedName);
    void fileTagAttributes(const xercesc::Attributes& attributes);
    void file(ParserHashTable& table, std::u16string_view name, std::size_t bound, const char* what);

    XmlBounds bounds_;
    Seen seen_;
    std::size_t seenCharacters_ = 0;
    std::u16string key_;
    const Seen::value_type* lastElement_ = nullptr; // the element that started last
    std::vector<std::u16string> pendingPrefixes_;   // declared on the element about to start
    std::vector<std::size_t> declarationsOpen_;     // per element open
    std::size_t inScope_ = 0;
    std::size_t levels_ = 0;
    bool defaultReported_ = false; // a declaration of the default namespace was reported

    // The parser's tables: the element declarations it makes up for undeclared elements, the
    // prefix pools of its element stack and of its SAX2 reader, its URI pool, and the attribute
    // names of one start tag for its duplicate check (by qualified name; by local name too in tags
    // of over 100, in a table it makes for the first such tag).
    ParserHashTable elementNames_;
    ParserHashTable stackPrefixes_;
    ParserHashTable reportedPrefixes_;
    ParserHashTable uris_;
    ParserHashTable tagAttributes_;
    std::optional<ParserHashTable> manyTagAttributes_;
};
