#pragma once

#include "files/XmlBounds.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Reads the names out of the start tags the parser is about to see, and refuses (XmlBoundExceeded)
// a document that would make the parser keep more distinct names than their bound, or hold more
// namespace declarations on one element, in scope at once or on nested elements than theirs.
// Units are the document's own: bytes of an 8-bit encoding, or UTF-16 or UCS-4 units.
class XmlTagNames {
public:
    explicit XmlTagNames(const XmlBounds& bounds) : bounds_(bounds) {}

    // text: a start tag from after its "<" up to its ">"; selfClosing when it ends with "/>".
    void startTag(std::u32string_view text, bool selfClosing);
    // An end tag closes the innermost element still open.
    void endTag();

private:
    enum class Kind : char32_t { Element = 1, Attribute, Prefix, Uri };

    void note(Kind kind, std::u32string_view element, std::u32string_view name);
    void notePrefix(std::u32string_view qualifiedName);
    void enterScope(std::size_t declarations, bool selfClosing);

    const XmlBounds& bounds_;
    std::unordered_set<std::u32string> seen_;
    std::size_t seenCharacters_ = 0;
    std::u32string key_;
    std::u32string lastTag_; // the last start tag read, and its namespace declarations
    std::size_t lastDeclarations_ = 0;
    std::vector<std::uint16_t> declarationsOpen_; // per element open
    std::size_t inScope_ = 0;
    std::size_t levels_ = 0;
};
