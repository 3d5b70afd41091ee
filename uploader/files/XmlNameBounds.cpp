#include "files/XmlNameBounds.h"

#include <algorithm>
#include <cstring>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/schema/SchemaSymbols.hpp>

namespace {

using Growth = ParserHashTable::Growth;

std::string count(std::size_t bound) {
    return std::to_string(bound);
}

const char* const namesWhat = " (element and attribute names, namespace prefixes and URIs)";

// The sizes the parser's tables start at: its element declarations, its string pools, and its
// duplicate check of one tag's attributes.
constexpr std::size_t elementBuckets = 29;
constexpr std::size_t poolBuckets = 109;
constexpr std::size_t tagAttributeBuckets = 7;
// The parser checks the attributes of a tag of more than this many in a table of its own as well.
constexpr std::size_t manyAttributes = 100;

// What the parser files in its pools before the document's names.
const XMLCh* const stackPrefixesFirst[] = {xercesc::XMLUni::fgZeroLenString, xercesc::XMLUni::fgXMLString,
                                           xercesc::XMLUni::fgXMLNSString};
const XMLCh* const urisFirst[] = {xercesc::XMLUni::fgZeroLenString, xercesc::XMLUni::fgUnknownURIName,
                                  xercesc::XMLUni::fgXMLURIName, xercesc::XMLUni::fgXMLNSURIName,
                                  xercesc::SchemaSymbols::fgURI_XSI};

// Whether the key of an element, its kind and its name, holds the name. It is asked for every
// element: a short name is compared here, a long one (up to a tag's length) as bytes.
bool isKeyOf(const std::u16string& key, std::u16string_view name) {
    constexpr std::size_t shortName = 16;
    if (key.size() != name.size() + 1)
        return false;
    if (name.size() > shortName)
        return std::memcmp(key.data() + 1, name.data(), name.size() * sizeof(char16_t)) == 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (key[i + 1] != name[i])
            return false;
    return true;
}

} // namespace

XmlNameBounds::XmlNameBounds(const XmlBounds& bounds)
    : bounds_(bounds), elementNames_(elementBuckets, Growth::Doubling),
      stackPrefixes_(poolBuckets, Growth::Doubling), reportedPrefixes_(poolBuckets, Growth::Doubling),
      uris_(poolBuckets, Growth::Doubling), tagAttributes_(tagAttributeBuckets, Growth::Octupling) {
    reset();
}

void XmlNameBounds::reset() {
    seen_.clear();
    seenCharacters_ = 0;
    lastElement_ = nullptr;
    pendingPrefixes_.clear();
    declarationsOpen_.clear();
    inScope_ = 0;
    levels_ = 0;
    defaultReported_ = false;
    elementNames_.reset();
    stackPrefixes_.reset();
    reportedPrefixes_.reset();
    uris_.reset();
    tagAttributes_.reset();
    manyTagAttributes_.reset();
    for (const XMLCh* prefix : stackPrefixesFirst)
        stackPrefixes_.add(prefix);
    for (const XMLCh* uri : urisFirst)
        uris_.add(uri);
}

void XmlNameBounds::startPrefixMapping(std::u16string_view prefix, std::u16string_view uri) {
    const std::size_t pending = pendingPrefixes_.size();
    if (pending + 1 > bounds_.namespacesPerElement)
        throw XmlBoundExceeded("The file holds an element with more than " +
                               count(bounds_.namespacesPerElement) + " namespace declarations");
    if (inScope_ + pending + 1 > bounds_.namespacesInScope)
        throw XmlBoundExceeded("The file holds more than " + count(bounds_.namespacesInScope) +
                               " namespace declarations in scope at once");
    if (pending == 0 && levels_ + 1 > bounds_.namespaceLevels)
        throw XmlBoundExceeded("The file holds namespace declarations on more than " +
                               count(bounds_.namespaceLevels) + " nested elements");
    pendingPrefixes_.emplace_back(prefix);
    if (!prefix.empty()) {
        Entry& entry = note(Kind::Prefix, prefix).first->second;
        if (!entry.declared) {
            entry.declared = true;
            file(stackPrefixes_, prefix, bounds_.namesPerBucket, "namespace prefixes");
            file(reportedPrefixes_, prefix, bounds_.namesPerBucket, "namespace prefixes");
        }
    } else if (!defaultReported_) {
        defaultReported_ = true;
        file(reportedPrefixes_, prefix, bounds_.namesPerBucket, "namespace prefixes");
    }
    const bool poolHasIt =
        uri.empty() || std::ranges::any_of(urisFirst, [&](const XMLCh* first) { return uri == first; });
    if (note(Kind::Uri, uri).second && !poolHasIt)
        file(uris_, uri, bounds_.namesPerBucket, "namespace URIs");
}

// Most elements repeat the name of the one before: that one is not looked up again.
[[gnu::hot]] void XmlNameBounds::startElement(std::u16string_view qualifiedName,
                                              const xercesc::Attributes& attributes) {
    if (!lastElement_ || !isKeyOf(lastElement_->first, qualifiedName)) {
        const auto [element, added] = note(Kind::Element, qualifiedName);
        lastElement_ = element;
        if (added)
            file(elementNames_, qualifiedName, bounds_.namesPerBucket, "element names");
        notePrefix(qualifiedName);
    }
    const std::uint32_t element = lastElement_->second.number;
    const XMLSize_t attributeCount = attributes.getLength();
    for (XMLSize_t i = 0; i < attributeCount; ++i) {
        const std::u16string_view name = attributes.getQName(i);
        note(Kind::Attribute, name, element);
        notePrefix(name);
    }
    // No bucket can hold more than a tag's attributes.
    if (attributeCount + pendingPrefixes_.size() > bounds_.attributesPerBucket)
        fileTagAttributes(attributes);
    const std::size_t declarations = pendingPrefixes_.size();
    declarationsOpen_.push_back(declarations);
    inScope_ += declarations;
    if (declarations > 0)
        ++levels_;
    pendingPrefixes_.clear();
}

[[gnu::hot]] void XmlNameBounds::endElement() {
    if (declarationsOpen_.empty())
        return;
    const std::size_t declarations = declarationsOpen_.back();
    declarationsOpen_.pop_back();
    inScope_ -= declarations;
    if (declarations > 0)
        --levels_;
}

// The parser files the namespace declarations among the tag's other attributes, in the tag's
// order; here they come first, which moves at most their few names between the table's sizes.
void XmlNameBounds::fileTagAttributes(const xercesc::Attributes& attributes) {
    const std::size_t total = attributes.getLength() + pendingPrefixes_.size();
    tagAttributes_.clear();
    ParserHashTable* byLocalName = nullptr;
    if (total > manyAttributes) {
        if (!manyTagAttributes_)
            manyTagAttributes_.emplace(2 * total + 1, Growth::Octupling);
        byLocalName = &*manyTagAttributes_;
        byLocalName->clear();
    }
    const char* const what = "attribute names on one element";
    std::u16string declaration;
    for (const std::u16string& prefix : pendingPrefixes_) {
        declaration = prefix.empty() ? u"xmlns" : u"xmlns:" + prefix;
        file(tagAttributes_, declaration, bounds_.attributesPerBucket, what);
        if (byLocalName)
            file(*byLocalName, prefix.empty() ? declaration : prefix, bounds_.attributesPerBucket, what);
    }
    for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
        file(tagAttributes_, attributes.getQName(i), bounds_.attributesPerBucket, what);
        if (byLocalName)
            file(*byLocalName, attributes.getLocalName(i), bounds_.attributesPerBucket, what);
    }
}

void XmlNameBounds::file(ParserHashTable& table, std::u16string_view name, std::size_t bound,
                         const char* what) {
    if (table.add(name) > bound)
        throw XmlBoundExceeded("The file holds more than " + count(bound) + " " + what +
                               " that the XML parser files under one hash");
}

// An attribute is kept for each element name: its key holds the element's number, not its name.
// Answers the name's entry and whether it is new.
std::pair<XmlNameBounds::Seen::value_type*, bool> XmlNameBounds::note(Kind kind, std::u16string_view name,
                                                                      std::uint32_t element) {
    key_.clear();
    key_.push_back(char16_t(kind));
    if (kind == Kind::Attribute) {
        key_.push_back(char16_t(element >> 16));
        key_.push_back(char16_t(element & 0xFFFF));
    }
    key_.append(name);
    if (const auto found = seen_.find(key_); found != seen_.end())
        return {&*found, false};
    if (seen_.size() >= bounds_.distinctNames)
        throw XmlBoundExceeded("The file holds more than " + count(bounds_.distinctNames) +
                               " distinct names" + namesWhat);
    seenCharacters_ += key_.size();
    if (seenCharacters_ > bounds_.distinctNameCharacters)
        throw XmlBoundExceeded("The file holds distinct names" + std::string(namesWhat) + " longer than " +
                               count(bounds_.distinctNameCharacters) + " characters in all");
    return {&*seen_.emplace(key_, Entry{std::uint32_t(seen_.size())}).first, true};
}

void XmlNameBounds::notePrefix(std::u16string_view qualifiedName) {
    const std::size_t colon = qualifiedName.find(u':');
    if (colon != std::u16string_view::npos)
        note(Kind::Prefix, qualifiedName.substr(0, colon));
}
