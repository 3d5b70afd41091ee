#pragma once

#include <cstddef>
#include <stdexcept>

// A document the bounds stream refuses to hand on; what() names the construct.
class XmlBoundExceeded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How far each markup construct may run before the parser would have to hold it whole, and how
// much the parser may have to keep for the whole document.
struct XmlBounds {
    std::size_t tag = 64 * 1024;         // a start or end tag with its name and attributes
    std::size_t comment = 64 * 1024;     // the text of one comment
    std::size_t instruction = 64 * 1024; // one processing instruction
    std::size_t reference = 1024;        // an entity or character reference, "&" to ";"
    std::size_t outsideRoot = 64 * 1024; // text in one run before or after the root element
    std::size_t depth = 256;             // elements open at once
    // A CDATA section is cut into sections of about this length (the text stays the same); one
    // that offers no place to cut by the hard limit is refused.
    std::size_t cdataPiece = 64 * 1024;
    std::size_t cdataHardLimit = 1024 * 1024;
    std::size_t declaration = 1024; // the XML declaration
    // The parser keeps every element name, attribute name (for each element name), namespace
    // prefix and namespace URI it meets until the document ends.
    std::size_t distinctNames = 1024;
    std::size_t distinctNameCharacters = 64 * 1024; // their lengths added up
    // Namespace declarations: each prefixed name is looked up through all of those in scope.
    std::size_t namespacesPerElement = 16;
    std::size_t namespacesInScope = 64;
    std::size_t namespaceLevels = 16; // elements open at once that declare namespaces
    // Names the parser files in one bucket of its hash tables, which a lookup there compares one by
    // one: of element names, namespace prefixes and URIs (tables grown at three quarters full), and
    // of the attribute names of one start tag (grown at four names a bucket).
    std::size_t namesPerBucket = 12;
    std::size_t attributesPerBucket = 24;
};
